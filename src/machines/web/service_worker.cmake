# Writes the service worker of the page into SITE from TEMPLATE, its cache
# named after the hash of the page's files: a new build, a new cache.
#   cmake -DSITE=folder -DTEMPLATE=sw.js -P service_worker.cmake
set(hashes "")
foreach(file index.html virxanel.js virxanel.wasm favicon.svg manifest.webmanifest icon-192.png icon-512.png)
  file(SHA256 ${SITE}/${file} one)
  string(APPEND hashes "${one}\n")
endforeach()
string(SHA256 all "${hashes}")
string(SUBSTRING ${all} 0 16 VX_BUILD_HASH)
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
