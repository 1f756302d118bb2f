# afterglaze_effect_library(NAME SOURCES src... [LINKS name...] [DEFINITIONS def...]
#                           [INCLUDES dir...])
# One folder's library of the effect: afterglaze_NAME, compiled against the project's stand-in
# of the host's declarations, which the tests, tools and benchmarks link. With
# AFTERGLAZE_HOST_SDK_DIR the same sources are built once more as afterglaze_module_NAME against
# the SDK's headers, for the module alone. LINKS names the other effect libraries this one
# reaches, by NAME: each build links its own copy of them, so the two never mix.
#
# AFTERGLAZE_MODULE_LIBRARY_PREFIX is the prefix of the copy the module is made from.
if(AFTERGLAZE_HOST_SDK_DIR)
  set(AFTERGLAZE_MODULE_LIBRARY_PREFIX afterglaze_module)
else()
  set(AFTERGLAZE_MODULE_LIBRARY_PREFIX afterglaze)
endif()

function(afterglaze_effect_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;DEFINITIONS;INCLUDES" ${ARGN})
  set(prefixes afterglaze)
  set(apis afterglaze_hostapi)
  if(AFTERGLAZE_HOST_SDK_DIR)
    list(APPEND prefixes afterglaze_module)
    list(APPEND apis afterglaze_effect_api)
  endif()
  foreach(prefix api IN ZIP_LISTS prefixes apis)
    set(target ${prefix}_${name})
    add_library(${target} STATIC ${ARG_SOURCES})
    list(TRANSFORM ARG_LINKS PREPEND ${prefix}_ OUTPUT_VARIABLE links)
    target_link_libraries(${target} PUBLIC ${links} ${api})
    target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
    target_include_directories(${target} PRIVATE ${ARG_INCLUDES})
    # Every piece ends up in a loadable module that exports its two entry points only.
    set_target_properties(${target} PROPERTIES
      POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endforeach()
endfunction()
