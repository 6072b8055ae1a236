# Puts the page together in PAGE_DIR once emscripten has written the game there: copies
# the page's own files from SOURCE_DIR, draws the install icons from the game's icon, and
# stamps index.html and the service worker with the build's id, a digest of every file
# the page loads. Every file the page asks for carries that id (?v=ID), and the service
# worker keeps each build's files in a cache named after it, so a new build never meets
# an old one's files. Run by web/CMakeLists.txt after each build:
#   cmake -DSOURCE_DIR=web -DPAGE_DIR=build-web/page -DICON=data/images/icon.png
#         -DPYTHON=python3 -DNODE=node -P web/page.cmake
foreach(setting SOURCE_DIR PAGE_DIR ICON PYTHON NODE)
  if(NOT DEFINED ${setting})
    message(FATAL_ERROR "page.cmake needs -D${setting}=...")
  endif()
endforeach()

# The page's scripts, one file each in web/, in the order they run: each owns a part of
# the page, and shardfield-page.js, which starts the game, comes last. The page loads them
# as one file, page.js (bundle.py, then minify.mjs), which then runs before the game is
# fetched.
set(scripts store.js screen.js touch.js card.js gamepad.js driver.js replay.js score.js scores.js
            shardfield-page.js)

# What the page is made of, as the service worker caches it.
set(copied shardfield.css page.js manifest.json)
set(built shardfield.js shardfield.wasm shardfield.data)
set(icons icon.png icon-192.png icon-512.png)

list(TRANSFORM scripts PREPEND ${SOURCE_DIR}/)
execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/bundle.py ${PAGE_DIR}/page.js.new ${scripts}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the page's scripts could not be joined into page.js")
endif()
function(minify file)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
                          ${NODE} ${SOURCE_DIR}/minify.mjs ${file}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${file} could not be made smaller (minify.mjs)")
  endif()
endfunction()
minify(${PAGE_DIR}/page.js.new)
configure_file(${PAGE_DIR}/page.js.new ${PAGE_DIR}/page.js COPYONLY)  # touched only when it changes
file(REMOVE ${PAGE_DIR}/page.js.new)
foreach(name shardfield.css manifest.json)
  configure_file(${SOURCE_DIR}/${name} ${PAGE_DIR}/${name} COPYONLY)
endforeach()
configure_file(${ICON} ${PAGE_DIR}/icon.png COPYONLY)
foreach(size 192 512)
  execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/icons.py ${ICON} ${PAGE_DIR}/icon-${size}.png ${size}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the ${size} pixel icon could not be drawn")
  endif()
endforeach()

# The id: a digest of every file above, and of the two templates stamped with it.
set(digests "")
foreach(name ${copied} ${built} ${icons})
  file(SHA256 ${PAGE_DIR}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
endforeach()
foreach(name index.html sw.js)
  file(SHA256 ${SOURCE_DIR}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
endforeach()
string(SHA256 BUILD "${digests}")
string(SUBSTRING "${BUILD}" 0 16 BUILD)

# The service worker's list: the page, then each file as the page asks for it.
set(FILES "'./', 'index.html'")
foreach(name ${copied} ${built})
  string(APPEND FILES ",\n  '${name}?v=${BUILD}'")
endforeach()
foreach(name ${icons})
  string(APPEND FILES ",\n  '${name}'")
endforeach()
configure_file(${SOURCE_DIR}/index.html ${PAGE_DIR}/index.html @ONLY)
configure_file(${SOURCE_DIR}/sw.js ${PAGE_DIR}/sw.js.new @ONLY)
minify(${PAGE_DIR}/sw.js.new)
configure_file(${PAGE_DIR}/sw.js.new ${PAGE_DIR}/sw.js COPYONLY)
file(REMOVE ${PAGE_DIR}/sw.js.new)
