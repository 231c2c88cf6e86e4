# Builds the web interface's static export: cmake -DWEB_DIR=<web> -DNPM=<npm> -P build_web.cmake
# Runs offline once scripts/setup has installed the packages.
if(NOT EXISTS "${WEB_DIR}/node_modules/.bin/next")
  message(FATAL_ERROR "The web interface's npm packages are missing (${WEB_DIR}/node_modules): run scripts/setup")
endif()
set(ENV{NEXT_TELEMETRY_DISABLED} 1)
execute_process(COMMAND "${NPM}" run build --silent WORKING_DIRECTORY "${WEB_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The web interface's build failed (${status})")
endif()
