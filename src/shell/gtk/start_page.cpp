// The page served until the web interface is embedded.
#include "shell/gtk/asset_source.h"
#include "util/text.h"

namespace md::shell::gtk {
namespace {

// The script runs only when window.__MARROWDESK__ exists, so without it the heading still shows
// and the version line stays empty.
const char* kStartPage = R"html(<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Marrowdesk</title>
<style>
  html, body { margin: 0; height: 100%; background: #0b0d10; color: #e6e8eb; font-family: system-ui, sans-serif; }
  main { display: flex; height: 100%; align-items: center; justify-content: center; flex-direction: column; }
  h1 { font-weight: 600; letter-spacing: 0.02em; }
  p { color: #9aa3ad; }
</style></head>
<body><main><h1>Marrowdesk</h1><p id="version"></p></main>
<script>
  window.__MARROWDESK__ && window.__MARROWDESK__.invoke('get_app_version').then(
    (v) => { document.getElementById('version').textContent = 'Version ' + v; });
</script>
</body></html>
)html";

}  // namespace

// Paths are compared whole, so "/index.html" gives the start page while "/index.html?x=1" gives
// the 404 page. The source never returns an empty optional: an unknown path is answered with a
// body of its own.
AssetSource embedded_asset_source() {
  return [](std::string_view path) -> std::optional<ServedAsset> {
    if (path == "/" || path == "/index.html") return ServedAsset{200, "text/html", kStartPage};
    return ServedAsset{404, "text/html", "<!doctype html><title>404</title><h1>404</h1>"};
  };
}

// The origin has to end the URL or be followed by "/", "?" or "#". A bare prefix test would also
// accept a longer host name that merely begins with the origin.
bool is_app_url(std::string_view url) {
  std::string origin = kAppOrigin;
  return url == origin || starts_with(url, origin + "/") || starts_with(url, origin + "?") ||
         starts_with(url, origin + "#");
}

}  // namespace md::shell::gtk
