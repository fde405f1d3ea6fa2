# cmake -DMODULE=vxt_web.js -DWORKER=worker.js -DOUT=vxt_worker.js -P bundle_worker.cmake
# Wraps the module and the worker's code in the function vxtWorkerMain, so that the page can
# start the worker from the function's text without fetching a file.
file(READ ${MODULE} module)
file(READ ${WORKER} worker)
file(WRITE ${OUT} "// Made by the build from vxt_web.js and worker.js.\n"
  "function vxtWorkerMain() {\n${module}\n${worker}\n}\n")
