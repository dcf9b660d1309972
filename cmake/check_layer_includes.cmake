# Run at build time for each layer (cmake -P): fails when a file of the layer names a header by a
# path that climbs with "..". Such a path is found beside the including file or above a layer's
# include directory, past the layer targets, so it could reach a layer the layer may not use.
#   cmake -DLAYER_DIR=src/<layer> -DSTAMP=<file> -P check_layer_includes.cmake
file(GLOB_RECURSE files ${LAYER_DIR}/*.cpp ${LAYER_DIR}/*.h)
set(climbing)
foreach(file ${files})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]*\\.\\.")
  foreach(line ${lines})
    string(STRIP "${line}" line)
    list(APPEND climbing "  ${file}: ${line}")
  endforeach()
endforeach()
if(climbing)
  list(JOIN climbing "\n" climbing)
  message(FATAL_ERROR "an include climbs out of its layer with \"..\"; name the header from its "
    "layer instead (\"core/store/slots.h\"):\n${climbing}")
endif()
file(TOUCH ${STAMP})
