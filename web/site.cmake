# Assembles the site: cmake -DWEB_DIR=... -DSITE_DIR=... -DMODULE=... -DNODE=...
# -DPAGE_FILES=a;b;c -P site.cmake
cmake_minimum_required(VERSION 3.25)

# The npm packages, exactly as locked: `npm ci` when one is missing or
# differs from the lock file.
file(READ ${WEB_DIR}/package-lock.json lock)
set(need_install FALSE)
foreach(pkg esbuild playwright-core puppeteer-core selenium-webdriver typescript)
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
set(site_files prostate-consult.js)
# The page's modules go out as one classic script (which file:// needs),
# bundled from its entry module, and its style sheets as one sheet, both
# minified (esbuild): a fresh load asks for two files, not thirty, and a
# phone fetches and parses less. head.js, a few lines that set the page's
# language before its first paint, goes out on its own. Everything else is copied as it is.
foreach(f IN LISTS PAGE_FILES)
  get_filename_component(name ${f} NAME)
  if(NOT f MATCHES "^${WEB_DIR}/page/")
    file(COPY_FILE ${f} ${SITE_DIR}/${name} ONLY_IF_DIFFERENT)
    list(APPEND site_files ${name})
  endif()
endforeach()
foreach(entry head.js main.js style.css)
  execute_process(COMMAND ${WEB_DIR}/node_modules/.bin/esbuild ${WEB_DIR}/page/${entry} --bundle --minify
                          --format=iife --external:*.woff2 --log-level=warning
                          --outfile=${SITE_DIR}/${entry}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Bundling the page's ${entry} failed")
  endif()
  list(APPEND site_files ${entry})
endforeach()
# Made after this, from the site's final contents (offline/make.mjs).
list(APPEND site_files icon-32.png icon-192.png icon-512.png manifest.webmanifest sw.js)
# A file an earlier build left (a part renamed or removed) is not the site's.
file(GLOB present RELATIVE ${SITE_DIR} ${SITE_DIR}/*)
foreach(name IN LISTS present)
  if(NOT name IN_LIST site_files)
    file(REMOVE_RECURSE ${SITE_DIR}/${name})
  endif()
endforeach()

# The module as one script, its bytes inside; the page passes them to the
# module's factory.
string(REGEX REPLACE "\\.js$" ".wasm" wasm ${MODULE})
execute_process(COMMAND ${NODE} ${WEB_DIR}/embed_wasm.mjs ${wasm} ${MODULE} ${SITE_DIR}/prostate-consult.js
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Embedding ${wasm} failed")
endif()

# The program's first screen, as the module draws it, into the page's HTML
# (first_screen.mjs), so that the page shows it before any script has run.
execute_process(COMMAND ${NODE} ${WEB_DIR}/first_screen.mjs ${SITE_DIR}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Writing the first screen into index.html failed")
endif()
