# cmake -DFOLDER=... -DTEMPLATE=... -P service_worker.cmake - writes
# FOLDER/service-worker.js from TEMPLATE: the files the page is made of
# (FOLDER/page-files.txt: web/page_files.txt's and the languages'), kept by
# the worker, and a version that is the hash of all of them, so that any new
# build is a new worker with a cache of its own. Then every file but the pictures, the
# worker too, gets its gzip copy beside it (FILE.gz), as a web server sends
# it (scripts/serve-web does).
file(STRINGS ${FOLDER}/page-files.txt files REGEX "^[^#]")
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

set(compressed service-worker.js)
foreach(file ${files})
  if(NOT file MATCHES "\\.png$")
    list(APPEND compressed ${file})
  endif()
endforeach()
execute_process(COMMAND gzip -9 -k -f -n ${compressed} WORKING_DIRECTORY ${FOLDER} RESULT_VARIABLE gzipped)
if(NOT gzipped EQUAL 0)
  message(FATAL_ERROR "service_worker.cmake: gzip failed in ${FOLDER}")
endif()
