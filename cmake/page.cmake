# The browser edition: the drill's core compiled to WebAssembly with emscripten (the libraries
# of the top CMakeLists.txt, built for the page), written out as one page,
# <build>/zumplek.html, that holds its code, its font and its settings, and the same page as a
# SCORM 1.2 package, <build>/zumplek-scorm12.zip. Configured with emscripten's toolchain file
# (scripts/build-web); it runs nothing it builds.

# The teacher's texts in Hungarian, as the page's language: po/hu.po compiled by msgfmt (checked
# as the native build checks it) and carried in the entry's library as bytes.
find_program(MSGFMT msgfmt NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(catalogue_mo ${CMAKE_BINARY_DIR}/generated/hu.mo)
set(catalogue_source ${CMAKE_BINARY_DIR}/generated/catalogue.cpp)
add_custom_command(
    OUTPUT ${catalogue_source}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND ${MSGFMT} --check -o ${catalogue_mo} ${CMAKE_SOURCE_DIR}/po/hu.po
    COMMAND ${CMAKE_COMMAND} -DMO=${catalogue_mo} -DOUT=${catalogue_source}
            -P ${CMAKE_CURRENT_LIST_DIR}/embed_catalogue.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/po/hu.po ${CMAKE_CURRENT_LIST_DIR}/embed_catalogue.cmake
    COMMENT "Compiling the Hungarian catalogue"
    VERBATIM)
target_sources(zumplek_web_entry PRIVATE ${catalogue_source})

# The functions the page calls in the core, by the names page_contract.hpp declares.
set(contract ${CMAKE_SOURCE_DIR}/src/platform/web/page_contract.hpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${contract})
file(STRINGS ${contract} page_calls REGEX "^ZUMPLEK_PAGE_CALL ")
set(exports _main _malloc _free)
foreach(call ${page_calls})
    if(NOT call MATCHES "^ZUMPLEK_PAGE_CALL [^(]*[ *]([a-z_0-9]+)\\(")
        message(FATAL_ERROR "${contract}: no function's name in \"${call}\"")
    endif()
    list(APPEND exports _${CMAKE_MATCH_1})
endforeach()
list(JOIN exports "," exports)

add_executable(zumplek_page_code ${CMAKE_SOURCE_DIR}/src/app/web/main.cpp)
target_link_libraries(zumplek_page_code PRIVATE zumplek_web_entry zumplek_warnings)
# The waits suspend the program and give the browser back its thread (ASYNCIFY). The wasm is
# written beside the script and goes into the page as bytes that the page hands to the code:
# emscripten's own one-file form would fetch its data: address, which the page's policy refuses.
target_link_options(zumplek_page_code PRIVATE
    -fexceptions -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sENVIRONMENT=web
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16MB -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
    -sEXPORTED_FUNCTIONS=${exports}
    -sEXPORTED_RUNTIME_METHODS=callMain,ccall,UTF8ToString,stringToUTF8,lengthBytesUTF8
    -sFILESYSTEM=0 --closure=0)
set_target_properties(zumplek_page_code PROPERTIES OUTPUT_NAME zumplek SUFFIX .js
                                                   RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The Argon2id verifier that checks the hashed operator words (hash-wasm from npm, MIT; `npm ci`
# in the repository puts it in node_modules), its wasm inside its one script.
set(verifier ${CMAKE_SOURCE_DIR}/node_modules/hash-wasm/dist/argon2.umd.min.js)
if(NOT EXISTS ${verifier})
    message(FATAL_ERROR
            "${verifier} is missing: run npm ci in ${CMAKE_SOURCE_DIR} (scripts/build-web does)")
endif()

# The page's settings block: config/zumplek.conf unless the build is given another
# (scripts/build-web --settings FILE).
set(ZUMPLEK_SETTINGS ${CMAKE_SOURCE_DIR}/config/zumplek.conf CACHE FILEPATH
    "The settings file that is the page's settings block")

# The page: the template with the settings, the code's wasm (in base64), the verifier, the
# page's parts and then their contract with the core (in this order), and the code, under a
# policy that names each script and the style by the hash of what ended up in the page.
find_program(BASE64 base64 NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(web ${CMAKE_SOURCE_DIR}/web)
set(page ${CMAKE_BINARY_DIR}/zumplek.html)
# The report page's style and sorting script are the native report's own (src/app/report/), for
# the results view that shows the report page of the kept rows.
set(report_room ${CMAKE_SOURCE_DIR}/src/app/report)
set(page_styles ${web}/page.css ${report_room}/report_page.css)
string(REPLACE ";" "|" page_styles_arg "${page_styles}")
set(page_scripts ${web}/page_audio.js ${web}/page_panels.js ${web}/page_store.js
                 ${web}/page_results.js ${report_room}/report_page.js ${web}/page_scorm.js
                 ${web}/page_keys.js ${web}/page.js ${web}/page_progress.js ${web}/page_outbox.js
                 ${web}/page_contract.js)
string(REPLACE ";" "|" page_scripts_arg "${page_scripts}")
add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${web}/page.html -DSTYLES=${page_styles_arg}
            -DPAGE_SCRIPTS=${page_scripts_arg} -DVERIFIER=${verifier}
            -DSETTINGS=${ZUMPLEK_SETTINGS}
            -DCODE=$<TARGET_FILE:zumplek_page_code>
            -DWASM=$<TARGET_FILE_DIR:zumplek_page_code>/zumplek.wasm -DBASE64=${BASE64}
            -DOUT=${page}
            -P ${CMAKE_CURRENT_LIST_DIR}/make_page.cmake
    DEPENDS zumplek_page_code ${web}/page.html ${page_styles} ${page_scripts} ${verifier}
            ${CMAKE_CURRENT_LIST_DIR}/make_page.cmake ${ZUMPLEK_SETTINGS}
    COMMENT "Writing zumplek.html"
    VERBATIM)
add_custom_target(zumplek_page ALL DEPENDS ${page})

# The package for learning platforms that play SCORM 1.2: the manifest, the page and the
# published schema files that the manifest names (web/scorm12/, as the standard's bodies
# publish them, with their notices), put in one zip by Debian's zip.
set(scorm_package ${CMAKE_BINARY_DIR}/zumplek-scorm12.zip)
set(scorm_schema_dir ${web}/scorm12)
set(scorm_schemas ${scorm_schema_dir}/imscp_rootv1p1p2.xsd ${scorm_schema_dir}/adlcp_rootv1p2.xsd
                  ${scorm_schema_dir}/imsmd_rootv1p2p1.xsd ${scorm_schema_dir}/ims_xml.xsd)
find_program(ZIP zip NO_CMAKE_FIND_ROOT_PATH REQUIRED)
string(REPLACE ";" "|" scorm_schemas_arg "${scorm_schemas}")
add_custom_command(
    OUTPUT ${scorm_package}
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${web}/imsmanifest.xml -DPAGE=${page}
            -DSCHEMAS=${scorm_schemas_arg} -DZIP=${ZIP} -DOUT=${scorm_package}
            -P ${CMAKE_CURRENT_LIST_DIR}/make_scorm_package.cmake
    DEPENDS ${page} ${web}/imsmanifest.xml ${scorm_schemas}
            ${CMAKE_CURRENT_LIST_DIR}/make_scorm_package.cmake
    COMMENT "Writing zumplek-scorm12.zip"
    VERBATIM)
add_custom_target(zumplek_scorm_package ALL DEPENDS ${scorm_package})
