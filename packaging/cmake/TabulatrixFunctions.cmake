# tabulatrix_add_array(<target> INPUT <file> NAME <name>
#                      [FORMAT <format>[@<address>]] [LANGUAGE <language>]
#                      [FORM <form>]
#                      [LITERAL] [STATIC] [ALIGN n] [SECTION s] [TYPE t]
#                      [FILL n] [RANGE first,last] [VERIFY]
#                      [MERGE <format>[@<address>],<file> ...]
#                      [CRC <algorithm>[@<address>][,<first>]]
#                      [WORD 16|32|64[,le|be]] [PAD n] [SWAP 2|4|8]
#                      [PUT <what>@<address> ...] [FAMILY name] [KEEP names] [DROP names]
#                      [OUTPUT_VARIABLE var])
#
# tabulatrix_add_image(<name> OUTPUT <file> INPUT <file>
#                      [FORMAT <format>[@<address>]]
#                      [MERGE <format>[@<address>],<file> ...]
#                      [CRC <algorithm>[@<address>][,<first>]]
#                      [WRITE <writer>] [FILL n] [RANGE first,last]
#                      [WORD 16|32|64[,le|be]] [PAD n] [SWAP 2|4|8]
#                      [PUT <what>@<address> ...] [FAMILY name[,anywhere]]
#                      [KEEP names] [DROP names] [VERIFY] [OVERLAP later])
#
# The formats, languages, forms and writers are those `tabulatrix-cli --list`
# gives (input, language, form and write lines; bin too).
#
# Without FORMAT, the input's name says it: .hex, .ihx and .ihex are Intel
# HEX; .s19, .s28, .s37, .srec, .mot and .sx S-records; .mhx the S1 and S2
# records; .elf, .axf and .out ELF files; .uf2 UF2 files; anything else raw
# bytes (FORMAT bin; TI-TXT's .txt means anything, so it is never guessed).
# Without WRITE, the output's name says it the same way (an ELF name gives a
# binary), and .vmem, .coe and .mif name the memory files. FAMILY is the UF2
# family (-family:), KEEP and DROP an ELF input's sections (-keep:, -drop:).
#
# Embeds the file's bytes in <target>. For C the array is made into
# <name>.c in the build tree, compiled as a source of <target>, and
# declared, with <name>_length (and <name>_address for record files), in
# <name>.h, whose folder is put on <target>'s include path. With STATIC the
# header holds the definitions itself and nothing more is compiled. For
# Pascal, which CMake does not compile, the include file <name>.inc is made
# before <target> is built; its path is put in <var> (default
# <name>_PASCAL_FILE). The file is made again when the input, the program or
# the options change, and not otherwise.
#
# The names the program takes, from its catalogue as it was built: the
# input formats (_TABULATRIX_INPUTS) and writers with the endings of their
# files' names ("name:.ext"), the languages, the C forms, the checksums,
# and the options that become the program's switches, one row each:
# KEYWORD:kind:for, kind flag (the switch alone) or value (-keyword:VALUE),
# for C (C only), arrays (both languages), records (record files only) or
# all. The parsing, the checks and the command line are made from these.
if(NOT EXISTS "${CMAKE_CURRENT_LIST_DIR}/TabulatrixLists.cmake")
  message(FATAL_ERROR "${CMAKE_CURRENT_LIST_DIR}/TabulatrixLists.cmake is missing: it is made as Tabulatrix is "
                      "built; build it first")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/TabulatrixLists.cmake")

# "a, b or c" of the items.
function(_tabulatrix_or out)
  set(text "")
  list(LENGTH ARGN n)
  set(i 0)
  foreach(item IN LISTS ARGN)
    math(EXPR i "${i} + 1")
    if(i EQUAL 1)
      set(text "${item}")
    elseif(i EQUAL n)
      string(APPEND text " or ${item}")
    else()
      string(APPEND text ", ${item}")
    endif()
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The name of the row whose endings ("name:.ext" items) hold the file's
# ending, in any case; <default> for none.
function(_tabulatrix_by_ending out file default)
  get_filename_component(ext "${file}" LAST_EXT)
  string(TOLOWER "${ext}" ext)
  set(found "${default}")
  foreach(pair IN LISTS ARGN)
    string(FIND "${pair}" ":" colon)
    math(EXPR from "${colon} + 1")
    string(SUBSTRING "${pair}" ${from} -1 ending)
    if(ext STREQUAL ending AND NOT ext STREQUAL "")
      string(SUBSTRING "${pair}" 0 ${colon} found)
      break()
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# FORMAT as -input: takes it: where the input lies (@ADDRESS, @-ADDRESS
# moves a record file down), in the program's number forms.
function(_tabulatrix_check_format caller format given)
  string(REGEX REPLACE "@.*" "" name "${format}")
  if(NOT name IN_LIST _TABULATRIX_INPUTS OR NOT format MATCHES "^[a-z0-9]+(@-?(0x|x|\\$)?[0-9a-f]+)?$")
    _tabulatrix_or(names ${_TABULATRIX_INPUTS})
    message(FATAL_ERROR "${caller}: FORMAT takes ${names}, each with @ADDRESS or not, not ${given}")
  endif()
endfunction()

# The format of an input whose call names none, from its name.
function(_tabulatrix_format_of out file)
  _tabulatrix_by_ending(format "${file}" bin ${_TABULATRIX_INPUT_ENDINGS})
  set(${out} "${format}" PARENT_SCOPE)
endfunction()

# -merge: switches of MERGE's values (<format>[@<address>],<file>), the
# files made absolute from the calling folder, and those files for the
# rebuild rule.
function(_tabulatrix_merges args_out files_out caller)
  set(args "")
  set(files "")
  foreach(merge ${ARGN})
    string(FIND "${merge}" "," comma)
    if(comma LESS 1)
      message(FATAL_ERROR "${caller}: MERGE takes <format>[@<address>],<file>, not ${merge}")
    endif()
    string(SUBSTRING "${merge}" 0 ${comma} place)
    math(EXPR from "${comma} + 1")
    string(SUBSTRING "${merge}" ${from} -1 file)
    string(REGEX REPLACE "@.*" "" format "${place}")
    string(TOLOWER "${format}" format)
    if(NOT format IN_LIST _TABULATRIX_INPUTS)
      _tabulatrix_or(names ${_TABULATRIX_INPUTS})
      message(FATAL_ERROR "${caller}: MERGE's format is ${names}, not ${format}")
    endif()
    get_filename_component(file "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND args "-merge:${place},${file}")
    list(APPEND files "${file}")
  endforeach()
  set(${args_out} "${args}" PARENT_SCOPE)
  set(${files_out} "${files}" PARENT_SCOPE)
endfunction()

# Writes <content> as it is (no @VAR@ is replaced: a file's name may hold
# one), and only when it changes, so that what depends on the file is not
# made again for nothing.
function(_tabulatrix_write file content)
  if(EXISTS "${file}")
    file(READ "${file}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${file}" "${content}")
endfunction()

# The rule that makes <out> with the program's <args>, again exactly when an
# input (ARGN), the program or the options change: the options are a file
# that changes only when they do, so that a new option makes <out> again
# with every generator.
function(_tabulatrix_command out options_file comment args)
  # CMake refuses an output holding '#', which make and ninja read as a
  # comment: said here in words of its own.
  if(out MATCHES "#")
    message(FATAL_ERROR "${comment}: the build folder ${CMAKE_CURRENT_BINARY_DIR} holds a '#', which the build "
                        "tools read as a comment; build in a folder without one")
  endif()
  string(REPLACE ";" "\n" options "${args}")
  _tabulatrix_write("${options_file}" "${options}\n")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND Tabulatrix::cli ${args}
    DEPENDS ${ARGN} Tabulatrix::cli "$<TARGET_FILE:Tabulatrix::cli>" "${options_file}"
    COMMENT "${comment}"
    VERBATIM)
endfunction()

function(tabulatrix_add_image name)
  # The switch options of the record commands, and its own.
  set(flags "")
  set(values OUTPUT INPUT FORMAT WRITE OVERLAP)
  set(passed WRITE OVERLAP)
  foreach(row ${_TABULATRIX_SWITCH_OPTIONS})
    string(REPLACE ":" ";" row "${row}")
    list(GET row 0 keyword)
    list(GET row 1 kind)
    list(GET row 2 for)
    if(for MATCHES "^(records|all)$")
      if(kind STREQUAL "flag")
        list(APPEND flags ${keyword})
      else()
        list(APPEND values ${keyword})
        list(APPEND passed ${keyword})
      endif()
    endif()
  endforeach()
  cmake_parse_arguments(PARSE_ARGV 1 TI "${flags}" "${values}" "MERGE;PUT")
  set(caller "tabulatrix_add_image(${name})")
  if(TI_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${caller}: unknown arguments ${TI_UNPARSED_ARGUMENTS}")
  endif()
  foreach(required OUTPUT INPUT)
    # A file may be called off, 0 or no: only a missing one is missing.
    if(NOT DEFINED TI_${required} OR TI_${required} STREQUAL "")
      message(FATAL_ERROR "${caller}: ${required} is required")
    endif()
  endforeach()
  foreach(value INPUT OUTPUT ${TI_MERGE})
    if(DEFINED TI_${value})
      set(value "${TI_${value}}")
    endif()
    if(value MATCHES ";")
      message(FATAL_ERROR "${caller}: ${value} holds a ';', which CMake splits lists at; rename the file")
    endif()
  endforeach()
  if(NOT TI_FORMAT)
    _tabulatrix_format_of(TI_FORMAT "${TI_INPUT}")
  endif()
  string(TOLOWER "${TI_FORMAT}" format)
  _tabulatrix_check_format("${caller}" "${format}" "${TI_FORMAT}")
  # Without WRITE, the output's name says it as the input's says FORMAT: a
  # name no writer goes by, an ELF file's too, gives the bytes.
  if(NOT TI_WRITE)
    _tabulatrix_by_ending(TI_WRITE "${TI_OUTPUT}" bin ${_TABULATRIX_WRITER_ENDINGS})
  endif()
  string(TOLOWER "${TI_WRITE}" TI_WRITE)
  if(NOT TI_WRITE IN_LIST _TABULATRIX_WRITERS)
    _tabulatrix_or(names ${_TABULATRIX_WRITERS})
    message(FATAL_ERROR "${caller}: WRITE takes ${names}, not ${TI_WRITE}")
  endif()
  if(TI_WRITE STREQUAL "uf2" AND NOT DEFINED TI_FAMILY)
    message(FATAL_ERROR "${caller}: WRITE uf2 needs FAMILY (rp2040, samd51, nrf52840, ... or 0xID)")
  endif()
  if(DEFINED TI_WORD AND NOT TI_WRITE MATCHES "^(vmem|coe|mif)$")
    message(FATAL_ERROR "${caller}: WORD is for WRITE vmem, coe and mif, not for ${TI_WRITE}")
  endif()
  if(DEFINED TI_OVERLAP)
    string(TOLOWER "${TI_OVERLAP}" TI_OVERLAP)
  endif()
  if(DEFINED TI_OVERLAP AND NOT TI_OVERLAP STREQUAL "later")
    message(FATAL_ERROR "${caller}: OVERLAP takes later, not ${TI_OVERLAP}")
  endif()
  get_filename_component(input "${TI_INPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(out "${TI_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  _tabulatrix_merges(merge_args merge_files "${caller}" ${TI_MERGE})
  set(args -mhx2bin "-file:${input}" "-input:${format}" "-out:${out}" -overwrite ${merge_args})
  foreach(keyword ${passed})
    string(TOLOWER "${keyword}" switch)
    if(DEFINED TI_${keyword})
      list(APPEND args "-${switch}:${TI_${keyword}}")
    endif()
  endforeach()
  foreach(put IN LISTS TI_PUT)
    list(APPEND args "-put:${put}")
  endforeach()
  foreach(keyword ${flags})
    string(TOLOWER "${keyword}" switch)
    if(TI_${keyword})
      list(APPEND args "-${switch}")
    endif()
  endforeach()
  _tabulatrix_command("${out}" "${CMAKE_CURRENT_BINARY_DIR}/tabulatrix/images/${name}.options"
                      "Making the image ${TI_OUTPUT}" "${args}" "${input}" ${merge_files})
  add_custom_target(${name} ALL DEPENDS "${out}")
endfunction()

# The language whose compiler driver assembles and whose flags it takes: C
# where the project has it, else C++.
function(_tabulatrix_driver_language out)
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  if("C" IN_LIST languages)
    set(${out} C PARENT_SCOPE)
  else()
    set(${out} CXX PARENT_SCOPE)
  endif()
endfunction()

# The -asm: target of the toolchain: the object format from CMake's own
# variables, the width of unsigned long from CMake's type-size check, which
# works in cross builds too.
function(_tabulatrix_asm_target out)
  _tabulatrix_driver_language(lang)
  include(CheckTypeSize)
  check_type_size("long" TABULATRIX_SIZEOF_LONG LANGUAGE ${lang})
  if(CYGWIN)
    # Its unsigned long is 8 bytes in COFF: no target of the program.
    message(FATAL_ERROR "tabulatrix_add_array: FORM asm has no target for Cygwin; take FORM braces")
  elseif(APPLE OR CMAKE_EXECUTABLE_FORMAT STREQUAL "MACHO")
    set(target macho64)
  elseif(MINGW OR WIN32)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      set(target coff64)
    else()
      set(target coff32)
    endif()
  elseif(TABULATRIX_SIZEOF_LONG EQUAL 8)
    set(target elf64)
  else()
    set(target elf32)
  endif()
  set(${out} ${target} PARENT_SCOPE)
endfunction()

# The form of C array the compiler takes fastest: the assembler form where
# the compiler driver is GCC or Clang (not clang-cl) for ELF, Mach-O or
# MinGW; the object form for MSVC and clang-cl, which take no fast text;
# the brace list otherwise. An option only another form has (STATIC) picks
# that form. Sets <out> to object, asm, literal or braces.
function(_tabulatrix_form_of out)
  cmake_parse_arguments(PARSE_ARGV 1 TF "LITERAL;STATIC" "FORM;LANGUAGE;WORD" "")
  if(TF_LITERAL AND NOT TF_FORM)
    set(TF_FORM literal)
  endif()
  if(TF_FORM)
    string(TOLOWER "${TF_FORM}" form)
  elseif(TF_STATIC)
    set(form braces)
  else()
    set(form braces)
    _tabulatrix_driver_language(lang)
    if(CMAKE_${lang}_COMPILER_ID MATCHES "^(GNU|Clang|AppleClang)$"
       AND NOT CMAKE_${lang}_COMPILER_FRONTEND_VARIANT STREQUAL "MSVC"
       AND (CMAKE_EXECUTABLE_FORMAT MATCHES "^(ELF|MACHO)$" OR APPLE OR MINGW))
      set(form asm)
    elseif((CMAKE_${lang}_COMPILER_ID STREQUAL "MSVC" OR CMAKE_${lang}_COMPILER_FRONTEND_VARIANT STREQUAL "MSVC")
           AND NOT DEFINED TF_WORD)
      # (An object holds bytes: words take the brace list.)
      set(form object)
    endif()
  endif()
  string(TOUPPER "${TF_LANGUAGE}" language)
  if(language STREQUAL "PASCAL")
    set(form pascal)
  endif()
  set(${out} "${form}" PARENT_SCOPE)
endfunction()

# The assembler the form needs: the project's own compiler driver, with its
# C (or, in a C++ project, C++) flags, so that the object carries the
# program's CPU and float ABI. A macro: CMake takes enable_language only at
# directory scope.
macro(_tabulatrix_enable_asm)
  # Once a directory: a language is set up for the directory that enables
  # it, so a sibling directory enables it again.
  if(NOT CMAKE_ASM_COMPILE_OBJECT)
    _tabulatrix_driver_language(_tabulatrix_driver)
    set(CMAKE_ASM_COMPILER "${CMAKE_${_tabulatrix_driver}_COMPILER}")
    if(CMAKE_${_tabulatrix_driver}_COMPILER_TARGET)
      set(CMAKE_ASM_COMPILER_TARGET "${CMAKE_${_tabulatrix_driver}_COMPILER_TARGET}")
    endif()
    set(CMAKE_ASM_FLAGS_INIT "${CMAKE_${_tabulatrix_driver}_FLAGS}")
    enable_language(ASM)
    unset(_tabulatrix_driver)
  endif()
endmacro()

# tabulatrix_add_array's keywords: its own and the switch options', flags
# and those that take one value.
function(_tabulatrix_array_keywords flags_out values_out)
  set(flags LITERAL)
  set(values INPUT NAME FORMAT LANGUAGE OUTPUT_VARIABLE FORM)
  foreach(row ${_TABULATRIX_SWITCH_OPTIONS})
    string(REPLACE ":" ";" row "${row}")
    list(GET row 0 keyword)
    list(GET row 1 kind)
    if(kind STREQUAL "flag")
      list(APPEND flags ${keyword})
    else()
      list(APPEND values ${keyword})
    endif()
  endforeach()
  set(${flags_out} "${flags}" PARENT_SCOPE)
  set(${values_out} "${values}" PARENT_SCOPE)
endfunction()

# The argument of a call whose text held a ';' (a macro's arguments are
# split there): the value keyword followed by two values, as "INPUT a;b".
function(_tabulatrix_split_argument out)
  _tabulatrix_array_keywords(flags values)
  set(keyword "")
  set(taken "")
  foreach(arg IN LISTS ARGN)
    if(arg IN_LIST values)
      set(keyword "${arg}")
      set(taken "")
    elseif(keyword AND NOT taken STREQUAL "")
      set(${out} "${keyword} ${taken};${arg}" PARENT_SCOPE)
      return()
    elseif(keyword)
      set(taken "${arg}")
    endif()
  endforeach()
  set(${out} "an argument" PARENT_SCOPE)
endfunction()

# tabulatrix_add_array is a macro, so that the assembler can be enabled in
# the caller's directory; the work is a function's.
macro(tabulatrix_add_array target)
  # A macro's arguments are split at each ';': one that held one would be
  # read as two.
  set(_tabulatrix_all "${ARGN}")
  list(LENGTH _tabulatrix_all _tabulatrix_n)
  math(EXPR _tabulatrix_given "${ARGC} - 1")
  if(_tabulatrix_n GREATER _tabulatrix_given)
    _tabulatrix_split_argument(_tabulatrix_bad ${ARGN})
    message(FATAL_ERROR "tabulatrix_add_array(${target}): ${_tabulatrix_bad} holds a ';', which CMake splits lists "
                        "at; rename the file")
  endif()
  unset(_tabulatrix_all)
  unset(_tabulatrix_n)
  unset(_tabulatrix_given)
  _tabulatrix_form_of(_tabulatrix_form ${ARGN})
  if(_tabulatrix_form STREQUAL "asm" AND NOT CMAKE_ASM_COMPILE_OBJECT)
    if(CMAKE_CURRENT_FUNCTION)
      # Within a function no language can be enabled: the brace list,
      # unless the call asked for the assembler form by name.
      set(_tabulatrix_args ${ARGN})
      list(FIND _tabulatrix_args FORM _tabulatrix_at)
      if(_tabulatrix_at GREATER -1)
        message(FATAL_ERROR "tabulatrix_add_array(${target}): FORM asm enables the assembler, which CMake allows only "
                            "at directory scope: call it outside ${CMAKE_CURRENT_FUNCTION}(), or enable_language(ASM) "
                            "in this directory first")
      endif()
      set(_tabulatrix_form braces)
      unset(_tabulatrix_args)
      unset(_tabulatrix_at)
    else()
      _tabulatrix_enable_asm()
    endif()
  endif()
  _tabulatrix_add_array(${target} ${ARGN} _FORM ${_tabulatrix_form})
  unset(_tabulatrix_form)
endmacro()

function(_tabulatrix_add_array target)
  _tabulatrix_array_keywords(flags values)
  list(APPEND values _FORM)
  set(lists MERGE PUT)
  cmake_parse_arguments(PARSE_ARGV 1 TA "${flags}" "${values}" "${lists}")
  if(TA_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tabulatrix_add_array: unknown arguments ${TA_UNPARSED_ARGUMENTS}")
  endif()
  foreach(required INPUT NAME)
    # A file may be called off, 0 or no: only a missing one is missing.
    if(NOT DEFINED TA_${required} OR TA_${required} STREQUAL "")
      message(FATAL_ERROR "tabulatrix_add_array(${target}): ${required} is required")
    endif()
  endforeach()
  if(NOT TA_NAME MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "tabulatrix_add_array(${target}): NAME ${TA_NAME} is no identifier")
  endif()
  if(NOT TA_FORMAT)
    _tabulatrix_format_of(TA_FORMAT "${TA_INPUT}")
  endif()
  if(NOT TA_LANGUAGE)
    set(TA_LANGUAGE C)
  endif()
  string(TOUPPER "${TA_LANGUAGE}" language)
  # Names a compiler would refuse as the array's: C's keywords, and C++'s,
  # since the header is included from C++ too; Pascal's reserved words, in
  # any case.
  set(c_keywords
    auto break case char const continue default do double else enum extern float for goto if inline int long
    register restrict return short signed sizeof static struct switch typedef union unsigned void volatile while
    _Alignas _Alignof _Atomic _BitInt _Bool _Complex _Decimal128 _Decimal32 _Decimal64 _Generic _Imaginary
    _Noreturn _Static_assert _Thread_local alignas alignof bool constexpr false nullptr static_assert
    thread_local true typeof typeof_unqual
    and and_eq asm bitand bitor catch char8_t char16_t char32_t class co_await co_return co_yield compl concept
    const_cast consteval constinit decltype delete dynamic_cast explicit export friend mutable namespace new
    noexcept not not_eq operator or or_eq private protected public reinterpret_cast requires static_cast
    template this throw try typeid typename using virtual wchar_t xor xor_eq)
  set(pascal_words
    absolute and array as asm begin case class const constructor destructor dispinterface div do downto else
    end except exports file finalization finally for function goto if implementation in inherited
    initialization inline interface is label library mod nil not object of on operator or out packed
    procedure program property raise record reintroduce repeat resourcestring self set shl shr string then
    threadvar to try type unit until uses var while with xor)
  string(TOLOWER "${TA_NAME}" lower_name)
  if(language STREQUAL "C" AND TA_NAME IN_LIST c_keywords)
    message(FATAL_ERROR "tabulatrix_add_array(${target}): NAME ${TA_NAME} is a keyword of C or C++")
  endif()
  if(language STREQUAL "PASCAL" AND lower_name IN_LIST pascal_words)
    message(FATAL_ERROR "tabulatrix_add_array(${target}): NAME ${TA_NAME} is a reserved word of Pascal")
  endif()
  # One target's arrays share a folder and its include path: a name used
  # twice, or in another case (the same file on Windows and macOS), would
  # make one replace the other.
  if(language STREQUAL "C" AND TA_NAME STREQUAL "main")
    message(FATAL_ERROR "tabulatrix_add_array(${target}): NAME main is the program's entry; the link would fail")
  endif()
  get_property(taken GLOBAL PROPERTY "_TABULATRIX_ARRAY_${target}/${lower_name}")
  if(taken)
    message(FATAL_ERROR "tabulatrix_add_array(${target}): NAME ${TA_NAME} is used twice in ${target} "
                        "(first as ${taken}); each array needs a name of its own, in any case")
  endif()
  # The constants' names too: NAME A declares A_length, which an array
  # NAME A_length would define again.
  foreach(suffix "" _length _address _crc)
    get_property(owner GLOBAL PROPERTY "_TABULATRIX_SYMBOL_${target}/${lower_name}${suffix}")
    if(owner)
      message(FATAL_ERROR "tabulatrix_add_array(${target}): NAME ${TA_NAME} meets ${owner}'s ${TA_NAME}${suffix}; "
                          "choose a name apart from the other arrays' and their _length, _address and _crc")
    endif()
  endforeach()
  foreach(suffix "" _length _address _crc)
    set_property(GLOBAL PROPERTY "_TABULATRIX_SYMBOL_${target}/${lower_name}${suffix}" "${TA_NAME}")
  endforeach()
  set_property(GLOBAL PROPERTY "_TABULATRIX_ARRAY_${target}/${lower_name}" "${TA_NAME}")
  string(TOLOWER "${TA_FORMAT}" format)
  _tabulatrix_check_format("tabulatrix_add_array(${target})" "${format}" "${TA_FORMAT}")
  if(NOT language IN_LIST _TABULATRIX_LANGUAGES)
    _tabulatrix_or(names ${_TABULATRIX_LANGUAGES})
    message(FATAL_ERROR "tabulatrix_add_array(${target}): LANGUAGE takes ${names}, not ${TA_LANGUAGE}")
  endif()
  set(form "${TA__FORM}")
  if(language STREQUAL "C" AND NOT form IN_LIST _TABULATRIX_FORMS)
    _tabulatrix_or(names ${_TABULATRIX_FORMS})
    message(FATAL_ERROR "tabulatrix_add_array(${target}): FORM takes ${names}, not ${TA_FORM}")
  endif()
  if(language STREQUAL "PASCAL" AND (DEFINED TA_FORM OR TA_LITERAL))
    message(FATAL_ERROR "tabulatrix_add_array(${target}): FORM and LITERAL are for C, not for Pascal")
  endif()
  if(TA_LITERAL AND NOT form STREQUAL "literal")
    message(FATAL_ERROR "tabulatrix_add_array(${target}): LITERAL is FORM literal; give one of them")
  endif()
  if(TA_STATIC AND form STREQUAL "asm")
    message(FATAL_ERROR "tabulatrix_add_array(${target}): STATIC takes FORM literal or braces; an assembler object is global")
  endif()
  if(form STREQUAL "object" AND DEFINED TA_TYPE AND NOT TA_TYPE MATCHES "^((signed |unsigned )?char|u?int(_least)?8_t)$")
    message(FATAL_ERROR "tabulatrix_add_array(${target}): FORM object defines bytes: TYPE takes a character type "
                        "such as uint8_t, not ${TA_TYPE}")
  endif()
  if(DEFINED TA_WORD AND form MATCHES "^(object|literal)$")
    message(FATAL_ERROR "tabulatrix_add_array(${target}): WORD takes FORM asm or braces; FORM ${form} holds bytes")
  endif()
  if(TA_STATIC AND form STREQUAL "object")
    message(FATAL_ERROR "tabulatrix_add_array(${target}): STATIC takes FORM literal or braces; an object file's symbols are global")
  endif()
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  if(form MATCHES "^(literal|braces)$" AND NOT "C" IN_LIST languages)
    message(FATAL_ERROR "tabulatrix_add_array(${target}): FORM ${form} is C; add C to the project's languages, "
                        "or take FORM asm, which serves C++ alone")
  endif()
  # Raw bytes with others merged, or a checksum, go through the record
  # commands, which read them with -input:bin.
  set(records FALSE)
  if(NOT format STREQUAL "bin" OR TA_MERGE OR DEFINED TA_CRC OR DEFINED TA_PAD OR DEFINED TA_SWAP OR TA_PUT)
    set(records TRUE)
  endif()

  # What the program would refuse at build time, refused now (a value of
  # 0 or OFF is given too).
  foreach(row ${_TABULATRIX_SWITCH_OPTIONS})
    string(REPLACE ":" ";" row "${row}")
    list(GET row 0 keyword)
    list(GET row 1 kind)
    list(GET row 2 for)
    if((kind STREQUAL "flag" AND TA_${keyword}) OR (kind STREQUAL "value" AND DEFINED TA_${keyword}))
      if(for STREQUAL "C" AND language STREQUAL "PASCAL")
        message(FATAL_ERROR "tabulatrix_add_array(${target}): ${keyword} is for C, not for Pascal")
      endif()
      if(for STREQUAL "records" AND NOT records)
        message(FATAL_ERROR "tabulatrix_add_array(${target}): ${keyword} is for record files, not for FORMAT bin")
      endif()
    endif()
  endforeach()

  get_filename_component(input "${TA_INPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/tabulatrix/${target}")
  if(form STREQUAL "object")
    # Linked as it is: an object file of the toolchain's own ending.
    _tabulatrix_driver_language(lang)
    set(out "${dir}/${TA_NAME}${CMAKE_${lang}_OUTPUT_EXTENSION}")
    set(command_switch "c")
  elseif(form STREQUAL "asm")
    # Assembled as it is, not preprocessed: a .s file.
    set(out "${dir}/${TA_NAME}.s")
    set(command_switch "c")
  elseif(language STREQUAL "C")
    set(out "${dir}/${TA_NAME}.c")
    set(command_switch "c")
  else()
    set(out "${dir}/${TA_NAME}.inc")
    set(command_switch "pas")
  endif()
  set(args "-file:${input}" "-out:${out}" -overwrite "-array:${TA_NAME}" -spaces:2 -length)
  _tabulatrix_merges(merge_args merge_files "tabulatrix_add_array(${target})" ${TA_MERGE})
  if(NOT records)
    list(APPEND args "-bin2${command_switch}")
  else()
    list(APPEND args "-mhx2${command_switch}" "-input:${format}" -address ${merge_args})
    foreach(put IN LISTS TA_PUT)
      list(APPEND args "-put:${put}")
    endforeach()
  endif()
  set(like_files "")
  if(form STREQUAL "object")
    _tabulatrix_like_object(like "${target}" "${dir}")
    list(APPEND args "-obj:like:${like}")
    # The file, and its target for the generators that order by targets.
    set(like_files "${like}" "_tabulatrix_like_${target}")
  elseif(form STREQUAL "asm")
    _tabulatrix_asm_target(asm_target)
    # Pieces of 1024 bytes, the most the form takes.
    list(APPEND args "-asm:${asm_target}" -values:1024)
  elseif(form STREQUAL "literal")
    list(APPEND args -literal)
  endif()
  foreach(row ${_TABULATRIX_SWITCH_OPTIONS})
    string(REPLACE ":" ";" row "${row}")
    list(GET row 0 keyword)
    list(GET row 1 kind)
    string(TOLOWER "${keyword}" switch)
    if(kind STREQUAL "flag" AND TA_${keyword})
      list(APPEND args "-${switch}")
    elseif(kind STREQUAL "value" AND DEFINED TA_${keyword})
      list(APPEND args "-${switch}:${TA_${keyword}}")
    endif()
  endforeach()

  _tabulatrix_command("${out}" "${dir}/${TA_NAME}.options" "Embedding ${TA_INPUT} as ${TA_NAME}" "${args}"
                      "${input}" ${merge_files} ${like_files})

  if(language STREQUAL "PASCAL")
    add_custom_target(${target}_${TA_NAME}_pascal ALL DEPENDS "${out}")
    if(TARGET ${target})
      add_dependencies(${target} ${target}_${TA_NAME}_pascal)
    endif()
    if(TA_OUTPUT_VARIABLE)
      set(${TA_OUTPUT_VARIABLE} "${out}" PARENT_SCOPE)
    else()
      set(${TA_NAME}_PASCAL_FILE "${out}" PARENT_SCOPE)
    endif()
    return()
  endif()

  if(TA_TYPE)
    set(type "${TA_TYPE}")
  elseif(DEFINED TA_WORD)
    string(REGEX MATCH "^[0-9]+" bits "${TA_WORD}")
    set(type "uint${bits}_t")
  else()
    set(type "unsigned char")
  endif()
  set(includes "")
  # The names of stdint.h, as the program takes them.
  if(type MATCHES "^(u?int(_least|_fast)?(8|16|32|64)_t|u?intptr_t|u?intmax_t)$")
    set(includes "#include <stdint.h>\n")
  endif()
  set(guard "TABULATRIX_${TA_NAME}_H")
  if(TA_STATIC)
    # Static objects are seen only by their own unit: the header is it.
    set(body "#include \"${TA_NAME}.c\"\n")
    if(form STREQUAL "literal")
      # A string that fills its array exactly is C only.
      set(body "#ifdef __cplusplus\n#error \"${TA_NAME}.h holds C string-literal data: include it from C\"\n#endif\n${body}")
    endif()
    set_source_files_properties("${out}" PROPERTIES HEADER_FILE_ONLY ON)
  else()
    # Each object declared extern "C" on its own: in C++ a const inside an
    # extern "C" block without extern would be a definition of internal
    # linkage. Without a bound, so that an empty image is declared too.
    set(objects "const ${type} ${TA_NAME}[]" "const unsigned long ${TA_NAME}_length")
    if(records)
      list(APPEND objects "const unsigned long ${TA_NAME}_address")
    endif()
    if(DEFINED TA_CRC)
      list(APPEND objects "const unsigned long ${TA_NAME}_crc")
    endif()
    set(cxx "")
    set(c "")
    foreach(object ${objects})
      string(APPEND cxx "extern \"C\" ${object};\n")
      string(APPEND c "extern ${object};\n")
    endforeach()
    set(body "#ifdef __cplusplus\n${cxx}#else\n${c}#endif\n")
  endif()
  # The input's name in a comment that no name can end.
  string(REPLACE "*/" "* /" shown "${TA_INPUT}")
  string(REPLACE "\n" " " shown "${shown}")
  _tabulatrix_write("${dir}/${TA_NAME}.h"
                    "/* Made by tabulatrix_add_array from ${shown}. */\n#ifndef ${guard}\n#define ${guard}\n${includes}${body}#endif\n")
  target_sources(${target} PRIVATE "${out}" "${dir}/${TA_NAME}.h")
  if(form STREQUAL "object")
    # Linked, not compiled, wherever the target was made.
    set_source_files_properties("${out}" PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
    set_source_files_properties("${out}" TARGET_DIRECTORY ${target} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  endif()
  target_include_directories(${target} PRIVATE "${dir}")
  # The target may be another directory's, whose build knows no rule for
  # the file: a target of this directory makes it first.
  add_custom_target(_tabulatrix_make_${target}_${TA_NAME} DEPENDS "${out}")
  add_dependencies(${target} _tabulatrix_make_${target}_${TA_NAME})
endfunction()

# The object the object form copies its target from: one unit of nothing,
# compiled at build time by the project's compiler with <target>'s own
# options (its -march, -mabi and float ABI count), once a target. Sets
# <out> to the object file, a generator expression.
function(_tabulatrix_like_object out target dir)
  set(like "_tabulatrix_like_${target}")
  if(NOT TARGET ${like})
    # The language of the target's own sources, whose options it takes (a
    # C++ option would fail a C unit); the project's driver language where
    # they say none.
    _tabulatrix_driver_language(lang)
    get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
    get_target_property(sources ${target} SOURCES)
    if("CXX" IN_LIST languages AND sources MATCHES "\\.(cpp|cc|cxx|c\\+\\+|C)(;|$)")
      set(lang CXX)
    endif()
    if(lang STREQUAL "C")
      set(source "${dir}/like.c")
    else()
      set(source "${dir}/like.cpp")
    endif()
    _tabulatrix_write("${source}" "/* The object tabulatrix_add_array takes its target from. */\ntypedef int tabulatrix_like;\n")
    add_library(${like} OBJECT EXCLUDE_FROM_ALL "${source}")
    target_compile_options(${like} PRIVATE "$<TARGET_PROPERTY:${target},COMPILE_OPTIONS>")
    # Whole-program optimisation would make a compiler's own format of it.
    set_target_properties(${like} PROPERTIES INTERPROCEDURAL_OPTIMIZATION OFF)
    # (clang-cl takes -fno-lto too; MSVC's /GL objects are COFF all the same.)
    if(CMAKE_${lang}_COMPILER_ID MATCHES "^(GNU|Clang|AppleClang)$")
      target_compile_options(${like} PRIVATE -fno-lto)
    endif()
  endif()
  set(${out} "$<TARGET_OBJECTS:${like}>" PARENT_SCOPE)
endfunction()
