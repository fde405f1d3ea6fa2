# The flags of the web build (the preset "web", emscripten), in one place: VX_WEB_COMPILE_FLAGS
# go to every source, VX_WEB_LINK_FLAGS to the page's module.
# The engine's WebAssembly SIMD kernels add -msimd128 to their own files (core/CMakeLists.txt):
# every browser the page supports runs 128-bit SIMD, so there is no module without them, and the
# rest is not vectorised by the compiler, which made the module a sixth larger and no faster.
# The decoder reports a mismatch by an exception, and bad_alloc is caught where memory may run
# out: WebAssembly's own exceptions, which every browser of the last years runs.
set(VX_WEB_COMPILE_FLAGS -O3 -fwasm-exceptions)
set(VX_WEB_LINK_FLAGS
  -O3 -fwasm-exceptions -lembind
  # One script that holds the WebAssembly too: a page opened from a folder (file://) may not
  # fetch files, and the worker is made from that script's text.
  -sSINGLE_FILE=1 -sMODULARIZE=1 -sEXPORT_NAME=createVxtModule -sENVIRONMENT=worker
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sFILESYSTEM=0)
add_compile_options(${VX_WEB_COMPILE_FLAGS})
