# The browser program: colour-meadow.js/.wasm, or colour-meadow-threads.* for
# pages that are cross-origin isolated. The page (web/index.html) loads the
# packed content and picks one of the two.
add_executable(colour-meadow ${PROJECT_SOURCE_DIR}/main/WebMain.cpp)
target_link_libraries(colour-meadow PRIVATE scene)
colour_meadow_warnings(colour-meadow)
add_dependencies(colour-meadow content_art)
set_target_properties(colour-meadow PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
if(COLOUR_MEADOW_WEB_THREADS)
  set_target_properties(colour-meadow PROPERTIES OUTPUT_NAME colour-meadow-threads)
endif()

target_link_options(colour-meadow PRIVATE
  -sENVIRONMENT=web$<$<BOOL:${COLOUR_MEADOW_WEB_THREADS}>:,worker>
  # The heap starts near what the home screen needs and grows while a child
  # colours (about 170 MB measured).
  -sINITIAL_MEMORY=134217728 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=1073741824
  # The content comes from a package of its own (content.data), shared by both
  # programs; the data folder is kept in IndexedDB.
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['FS_createPath','FS_createDataFile','FS_createPreloadedFile','addRunDependency','removeRunDependency']"
  -sEXIT_RUNTIME=0)
if(COLOUR_MEADOW_WEB_THREADS)
  # Every worker the game's pool uses is started with the page, so no thread
  # waits for a worker to load in the middle of a fill; the page decides how
  # many (Module.workerThreads), and one more is the gallery's picture decoder.
  target_link_options(colour-meadow PRIVATE "-sPTHREAD_POOL_SIZE=(Module['workerThreads']|0)+1")
endif()
