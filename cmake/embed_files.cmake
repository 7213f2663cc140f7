# Writes a C++ source that carries every file of DIR in the program, to OUT, as the function
# NAMESPACE::FUNCTION() declared in HEADER (a span of core::EmbeddedFile). The files are pulled in
# by the assembler; their digests are written into the source so that a changed file changes the
# source (and no compiler cache can hand back an old object).
file(GLOB_RECURSE files RELATIVE ${DIR} ${DIR}/*)
list(SORT files)
set(src "// Generated from ${DIR}; do not edit.\n#include \"${HEADER}\"\n\n#include <cstddef>\n\n")
set(table "")
set(i 0)
foreach(f ${files})
  file(SHA256 ${DIR}/${f} digest)
  set(sym "tv_${FUNCTION}_${i}")
  string(APPEND src "// ${f} ${digest}\n")
  string(APPEND src "__asm__(\".section .rodata\\n.balign 16\\n.globl ${sym}\\n.hidden ${sym}\\n${sym}:\\n.incbin \\\"${DIR}/${f}\\\"\\n.globl ${sym}_end\\n.hidden ${sym}_end\\n${sym}_end:\\n.byte 0\\n.previous\\n\");\n")
  string(APPEND src "extern \"C\" const char ${sym}[];\nextern \"C\" const char ${sym}_end[];\n\n")
  string(APPEND table "    {\"${f}\", std::string_view(${sym}, static_cast<size_t>(${sym}_end - ${sym}))},\n")
  math(EXPR i "${i} + 1")
endforeach()
string(APPEND src "namespace ${NAMESPACE} {\nnamespace {\nconst core::EmbeddedFile kFiles[] = {\n${table}    {},\n};\n}  // namespace\n\n")
string(APPEND src "std::span<const core::EmbeddedFile> ${FUNCTION}() { return {kFiles, ${i}}; }\n\n}  // namespace ${NAMESPACE}\n")
file(WRITE ${OUT}.tmp "${src}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
