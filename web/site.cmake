# Assembles the site: cmake -DWEB_DIR=... -DSITE_DIR=... -DMODULE=... -DNODE=...
# -DPAGE_FILES=a;b;c -P site.cmake
cmake_minimum_required(VERSION 3.25)

# The npm packages, exactly as locked: `npm ci` when one is missing or
# differs from the lock file.
file(READ ${WEB_DIR}/package-lock.json lock)
set(need_install FALSE)
foreach(pkg esbuild playwright-core)
  string(JSON locked GET "${lock}" packages "node_modules/${pkg}" version)
  set(manifest ${WEB_DIR}/node_modules/${pkg}/package.json)
  if(NOT EXISTS ${manifest})
    set(need_install TRUE)
  else()
    file(READ ${manifest} installed_json)
    string(JSON installed GET "${installed_json}" version)
    if(NOT installed STREQUAL locked)
      set(need_install TRUE)
    endif()
  endif()
endforeach()
if(need_install)
  message(STATUS "Installing the locked npm packages (npm ci)")
  execute_process(COMMAND npm ci --no-audit --no-fund WORKING_DIRECTORY ${WEB_DIR} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${WEB_DIR}")
  endif()
endif()

file(MAKE_DIRECTORY ${SITE_DIR})
set(site_files prostate-consult.wasm.js)
# The page's scripts and styles go out minified (esbuild, each file on its
# own: they stay classic scripts, which file:// needs); a phone fetches and
# parses less. Everything else is copied as it is.
set(minify)
foreach(f IN LISTS PAGE_FILES MODULE)
  get_filename_component(name ${f} NAME)
  if(f MATCHES "^${WEB_DIR}/page/[^/]*\\.(js|css)$")
    list(APPEND minify ${f})
  else()
    file(COPY_FILE ${f} ${SITE_DIR}/${name} ONLY_IF_DIFFERENT)
  endif()
  list(APPEND site_files ${name})
endforeach()
if(minify)
  execute_process(COMMAND ${WEB_DIR}/node_modules/.bin/esbuild ${minify} --minify --log-level=warning
                          --outdir=${SITE_DIR}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Minifying the page's scripts and styles failed")
  endif()
endif()
# Made after this, from the site's final contents (offline/make.mjs).
list(APPEND site_files icon-32.png icon-192.png icon-512.png manifest.webmanifest sw.js)
# A file an earlier build left (a part renamed or removed) is not the site's.
file(GLOB present RELATIVE ${SITE_DIR} ${SITE_DIR}/*)
foreach(name IN LISTS present)
  if(NOT name IN_LIST site_files)
    file(REMOVE_RECURSE ${SITE_DIR}/${name})
  endif()
endforeach()

# The module's bytes as a script; the page passes them to the module's factory.
string(REGEX REPLACE "\\.js$" ".wasm" wasm ${MODULE})
execute_process(COMMAND ${NODE} ${WEB_DIR}/embed_wasm.mjs ${wasm} ${SITE_DIR}/prostate-consult.wasm.js
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Embedding ${wasm} failed")
endif()
