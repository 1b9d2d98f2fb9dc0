# cmake -DNPM=... -DFRONTEND_DIR=... -DOUT_DIR=... -P npm_build.cmake
# Installs the locked packages when they are missing or older than the lock
# file, then builds into OUT_DIR.
set(installed ${FRONTEND_DIR}/node_modules/.package-lock.json)
if(NOT EXISTS ${installed} OR ${FRONTEND_DIR}/package-lock.json IS_NEWER_THAN ${installed})
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
    WORKING_DIRECTORY ${FRONTEND_DIR} RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "npm ci failed in ${FRONTEND_DIR}")
  endif()
endif()
execute_process(COMMAND ${NPM} run build -- --outDir ${OUT_DIR} --emptyOutDir
  WORKING_DIRECTORY ${FRONTEND_DIR} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "npm run build failed in ${FRONTEND_DIR}")
endif()
