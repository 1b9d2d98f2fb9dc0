# sorn_embed_frontend(TARGET FRONTEND_DIR FUNCTION): builds the front end in
# FRONTEND_DIR with npm (when SORN_BUILD_FRONTENDS is on) into the build tree,
# embeds the published folder with embed-assets, and adds the generated
# source, which defines FUNCTION (returning the AssetTable), to TARGET.
function(sorn_embed_frontend)
  cmake_parse_arguments(ARG "" "TARGET;FRONTEND_DIR;FUNCTION" "" ${ARGN})
  set(dist ${CMAKE_CURRENT_BINARY_DIR}/frontend-dist)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/embedded_assets.cpp)
  set(depends embed-assets)

  if(SORN_BUILD_FRONTENDS AND NPM_PROGRAM AND EXISTS ${ARG_FRONTEND_DIR}/package.json)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
      ${ARG_FRONTEND_DIR}/src/* ${ARG_FRONTEND_DIR}/public/*)
    list(FILTER sources EXCLUDE REGEX "\\.test\\.tsx?$")
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/frontend-dist.stamp)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DNPM=${NPM_PROGRAM} -DFRONTEND_DIR=${ARG_FRONTEND_DIR} -DOUT_DIR=${dist}
              -P ${PROJECT_SOURCE_DIR}/cmake/npm_build.cmake
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${sources} ${ARG_FRONTEND_DIR}/index.html ${ARG_FRONTEND_DIR}/package.json
              ${ARG_FRONTEND_DIR}/package-lock.json ${ARG_FRONTEND_DIR}/vite.config.ts
              ${ARG_FRONTEND_DIR}/tsconfig.json ${PROJECT_SOURCE_DIR}/cmake/npm_build.cmake
      COMMENT "Building the front end in ${ARG_FRONTEND_DIR}"
      VERBATIM)
    list(APPEND depends ${stamp})
  endif()

  # embed-assets rewrites the source only when its text changes, so a front
  # end built again the same costs no compilation; the step's own stamp keeps
  # it from running on every build.
  set(embed_stamp ${CMAKE_CURRENT_BINARY_DIR}/embedded_assets.stamp)
  add_custom_command(OUTPUT ${embed_stamp}
    BYPRODUCTS ${generated}
    COMMAND embed-assets ${dist} ${generated} ${ARG_FUNCTION}
    COMMAND ${CMAKE_COMMAND} -E touch ${embed_stamp}
    DEPENDS ${depends}
    COMMENT "Embedding ${dist}"
    VERBATIM)
  add_custom_target(${ARG_TARGET}_assets DEPENDS ${embed_stamp})
  add_dependencies(${ARG_TARGET} ${ARG_TARGET}_assets)
  target_sources(${ARG_TARGET} PRIVATE ${generated})
endfunction()
