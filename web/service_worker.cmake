# cmake -DFOLDER=... -DTEMPLATE=... -P service_worker.cmake - writes
# FOLDER/service-worker.js from TEMPLATE: the files the page is made of, kept
# by the worker, and a version that is the hash of all of them, so that any
# new build is a new worker with a cache of its own.
set(files index.html page_ui.js vaduvadoz.js vaduvadoz.wasm vaduvadoz.data en.mo manifest.webmanifest icons/192.png icons/512.png)
set(hashes "")
set(listed "'./'")
foreach(file ${files})
  if(NOT EXISTS ${FOLDER}/${file})
    message(FATAL_ERROR "service_worker.cmake: ${FOLDER}/${file} is missing")
  endif()
  file(SHA256 ${FOLDER}/${file} hash)
  string(APPEND hashes "${file} ${hash}\n")
  if(NOT file STREQUAL "index.html")
    string(APPEND listed ", '${file}'")
  endif()
endforeach()
file(READ ${TEMPLATE} worker)
string(SHA256 version "${hashes}${worker}")
string(SUBSTRING ${version} 0 16 version)
string(REPLACE "@VERSION@" "${version}" worker "${worker}")
string(REPLACE "@FILES@" "${listed}" worker "${worker}")
file(WRITE ${FOLDER}/service-worker.js "${worker}")
