#pragma once
// The deployment archive: a project folder packed into a ZIP file in the temporary folder.
#include <string>

#include "util/result.h"

namespace md {

// Whether an entry with this relative path ("src/index.ts") stays out of the archive: dependency
// folders, build output, version-control data and the local environment file ".env" (its variants
// such as ".env.production" are packed, since the project may read them at run time), matched as
// whole leading components.
bool is_excluded_from_deployment(const std::string& relative_path);

// Packs the project into "zandor_deploy_<uuid>.zip" in the temporary folder and returns its path.
Result<std::string> prepare_deployment_package(const std::string& project_path);

// Removes an archive made by prepare_deployment_package; refuses any other path.
Result<void> remove_deployment_package(const std::string& package_path);

}  // namespace md
