# The browser build (Emscripten's toolchain, `emcmake cmake`; scripts/web
# drives it). The C libraries come from COLOUR_MEADOW_WEB_LIBS, a prefix that
# scripts/web builds from Debian's source packages; SDL and SDL_ttf are not
# used: the platform's browser back end talks to the page itself.
set(COLOUR_MEADOW_WEB_LIBS "" CACHE PATH "Prefix holding the C libraries built for the web (lib/, include/)")
option(COLOUR_MEADOW_WEB_THREADS "Build with WebAssembly threads (pages that are cross-origin isolated)" OFF)

foreach(lib libz.a libpng16.a libdeflate.a libsqlite3.a)
  if(NOT EXISTS "${COLOUR_MEADOW_WEB_LIBS}/lib/${lib}")
    message(FATAL_ERROR "${lib} is missing from COLOUR_MEADOW_WEB_LIBS (${COLOUR_MEADOW_WEB_LIBS}); scripts/web builds it")
  endif()
endforeach()

# clang 14 warns that the experimental coroutine header (the only one libc++
# 13 has) goes away in LLVM 15; platform/core/Coroutine.h already knows.
add_compile_options(-Wno-deprecated-experimental-coroutine)
# WebAssembly's 128-bit vectors carry the SSE2 paths of the compositor and the
# resampler (emscripten translates the SSE2 intrinsics): about a third off a
# colouring frame. Every current phone browser runs them (Safari from 16.4).
add_compile_options(-msimd128 -msse2)
if(COLOUR_MEADOW_WEB_THREADS)
  add_compile_options(-pthread)
  add_link_options(-pthread)
endif()

set(web_include "${COLOUR_MEADOW_WEB_LIBS}/include")
function(colour_meadow_web_library target file)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION "${COLOUR_MEADOW_WEB_LIBS}/lib/${file}"
    INTERFACE_INCLUDE_DIRECTORIES "${web_include}")
endfunction()
colour_meadow_web_library(ZLIB::ZLIB libz.a)
colour_meadow_web_library(PNG::PNG libpng16.a)
set_target_properties(PNG::PNG PROPERTIES INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
colour_meadow_web_library(SQLite::SQLite3 libsqlite3.a)
colour_meadow_web_library(colour_meadow_libdeflate libdeflate.a)

add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
if(COLOUR_MEADOW_WEB_THREADS)
  set_target_properties(Threads::Threads PROPERTIES INTERFACE_COMPILE_OPTIONS -pthread INTERFACE_LINK_OPTIONS -pthread)
endif()
