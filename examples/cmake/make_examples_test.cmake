# Runs make_examples on small CSVs: one whose four files are checked byte for
# byte (sharing rule, key byte order, CP437 texts, zero padding), then rows it
# must reject with their line number and a non-zero exit status.
# Arguments: MAKE_EXAMPLES, WORK (scratch folder).
set(header "key,identifier,name,valor,exchange\n")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/out")

# The hex of one record: length byte, text, zeros up to `capacity`, key low byte first.
function(record out capacity key_hex text_hex)
  string(LENGTH "${text_hex}" hex_length)
  math(EXPR length "${hex_length} / 2")
  math(EXPR padding "${capacity} - ${length}")
  string(REPEAT "00" ${padding} zeros)
  math(EXPR length_hex "${length}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x(.)$" "0\\1" length_hex "${length_hex}")
  string(REGEX REPLACE "^0x" "" length_hex "${length_hex}")
  set(${out} "${${out}}${length_hex}${text_hex}${zeros}${key_hex}" PARENT_SCOPE)
endfunction()

function(expect_file name expected)
  file(READ "${WORK}/out/${name}" actual HEX)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${name}:\n  expected ${expected}\n  actual   ${actual}")
  endif()
endfunction()

# Key 258 is 02 01 on file, key 1 is 01 00. The second row repeats the first's
# identifier and exchange (no new record) but brings another valor (a second,
# shadowed record); the third has no identifier and no valor.
file(WRITE "${WORK}/good.csv" "${header}258,AB,Zürich N,12,Genf\n"
  "258,AB,Zürich Namen,13,Genf\r\n1,,Bâle,,Bern\n")
execute_process(COMMAND "${MAKE_EXAMPLES}" "${WORK}/good.csv" "${WORK}/out"
  RESULT_VARIABLE result ERROR_VARIABLE errors TIMEOUT 30)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "good.csv was rejected (${result}): ${errors}")
endif()
set(kennung "")
record(kennung 4 0201 4142)
expect_file(KENNUNG.ZKT "${kennung}")
set(valoren "")
record(valoren 6 0201 3132)
record(valoren 6 0201 3133)
expect_file(VALOREN.ZKT "${valoren}")
set(name "")
record(name 40 0201 5a8172696368204e)
record(name 40 0201 5a8172696368204e616d656e)
record(name 40 0100 42836c65)
expect_file(NAME.ZKT "${name}")
set(brs "")
record(brs 40 0201 47656e66)
record(brs 40 0100 4265726e)
expect_file(BRS.ZKT "${brs}")

# `content` must be rejected with "<file>:<line>:" and `fragment` on stderr.
function(expect_rejected case line fragment content)
  set(csv "${WORK}/${case}.csv")
  file(WRITE "${csv}" "${content}")
  execute_process(COMMAND "${MAKE_EXAMPLES}" "${csv}" "${WORK}/out"
    RESULT_VARIABLE result ERROR_VARIABLE errors TIMEOUT 30)
  if(result EQUAL 0)
    message(FATAL_ERROR "${case}: accepted")
  endif()
  string(FIND "${errors}" "${csv}:${line}: " at_line)
  string(FIND "${errors}" "${fragment}" has_fragment)
  if(at_line EQUAL -1 OR has_fragment EQUAL -1)
    message(FATAL_ERROR "${case}: expected line ${line} and \"${fragment}\", got: ${errors}")
  endif()
endfunction()

set(ok "1,AB,Nestlé N,123456,Zürich\n")
string(REPEAT "x" 41 long_name)
expect_rejected(header 1 "header" "key,name,identifier,valor,exchange\n${ok}")
expect_rejected(cells 3 "expected 5 cells" "${header}${ok}2,AB,Bayer St,123457\n")
expect_rejected(key_large 3 "key" "${header}${ok}65536,AB,Bayer St,123457,Bern\n")
expect_rejected(identifier_long 3 "identifier: longer than 4" "${header}${ok}2,ABCDE,Bayer St,1,Bern\n")
expect_rejected(name_long 3 "name: longer than 40" "${header}${ok}2,AB,${long_name},1,Bern\n")
expect_rejected(name_empty 3 "name" "${header}${ok}2,AB,,1,Bern\n")
expect_rejected(valor_long 3 "valor: longer than 6" "${header}${ok}2,AB,Bayer St,1234567,Bern\n")
expect_rejected(not_cp437 3 "U+20AC" "${header}${ok}2,AB,Bayer St €,1,Bern\n")
string(REPEAT "${ok}" 1501 too_many)
expect_rejected(too_many 1502 "more than 1500" "${header}${too_many}")

file(REMOVE_RECURSE "${WORK}")
