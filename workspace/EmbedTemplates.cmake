# Writes OUTPUT: a C++ source holding every file below FOLDER (the shipped templates) as bytes.
file(GLOB_RECURSE files RELATIVE ${FOLDER} ${FOLDER}/*.mot)
list(SORT files)
set(body "")
set(index 0)
foreach(f IN LISTS files)
  file(READ ${FOLDER}/${f} hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND body "const char kTemplate${index}[] = {${bytes} 0};\n")
  list(APPEND entries "{\"${f}\", std::string_view(kTemplate${index}, ${size})}")
  math(EXPR index "${index} + 1")
endforeach()
list(JOIN entries ",\n        " list)
file(WRITE ${OUTPUT}.tmp "// Made by the build from data/templates/; do not edit.
#include \"workspace/ShippedTemplates.h\"

namespace tess {
namespace {
${body}} // namespace

const std::vector<TShippedTemplate>& ShippedTemplateData() {
    static const std::vector<TShippedTemplate> templates = {
        ${list}};
    return templates;
}

} // namespace tess
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
