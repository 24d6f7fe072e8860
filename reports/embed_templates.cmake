# Writes a C++ file holding each template file's text as a raw string literal.
# In: OUTPUT, TEMPLATES (list of files).
set(body "// Generated from reports/templates; edit the templates, not this file.\n")
string(APPEND body "#include \"reports/default_templates.h\"\n\nnamespace ll {\n\n")
string(APPEND body "const std::vector<TDefaultTemplate>& DefaultTemplates() {\n")
string(APPEND body "  static const std::vector<TDefaultTemplate> templates = {\n")
foreach(file IN LISTS TEMPLATES)
  get_filename_component(name ${file} NAME)
  file(READ ${file} text)
  string(APPEND body "      {\"${name}\", R\"LLTEMPLATE(${text})LLTEMPLATE\"},\n")
endforeach()
string(APPEND body "  };\n  return templates;\n}\n\n}  // namespace ll\n")
file(WRITE ${OUTPUT}.new "${body}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
