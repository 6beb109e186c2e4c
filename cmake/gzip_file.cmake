# cmake -DGZIP=<gzip> -DINPUT=<file> -DOUTPUT=<file.gz> -P gzip_file.cmake
#
# Writes OUTPUT as INPUT compressed with `gzip -9n`: the best compression,
# and no file name or time stamp in the header, so that the same INPUT
# always gives the same bytes (the Debian package's manual pages and
# changelog).
get_filename_component(directory "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${directory}")
execute_process(COMMAND "${GZIP}" -9n -c "${INPUT}" OUTPUT_FILE "${OUTPUT}.tmp"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}.tmp")
  message(FATAL_ERROR "gzip -9n ${INPUT} failed (exit ${status})")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
