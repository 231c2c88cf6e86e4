/*
 * Turns a parameter's description into pieces of TypeScript source. For query and form values,
 * value_form picks a spread and a separator, and append_line makes one statement of them. For
 * path, header and cookie values, written_in_style decides between a styleValue call and the plain
 * input. Names are escaped on the way, but keys are inserted as they stand, so a key must already
 * be fit to follow "input.".
 */
#include "generate_spec/value_forms.h"

#include "generate_spec/ts_escape.h"

namespace md::generate_spec {
namespace {

ValueForm joined_by(std::string separator) { return {ValueSpread::joined, std::move(separator)}; }

// A collectionFormat takes precedence: when it is present, style and explode are not read. An
// empty form means `single`, where String(array) supplies the commas.
ValueForm array_form(const ApiParameter& p) {
  if (p.collection_format) {
    const std::string& format = *p.collection_format;
    if (format == "multi") return {ValueSpread::repeated, ""};
    if (format == "ssv") return joined_by(" ");
    // A backslash and a "t" go into the generated literal, which turns them into a tab;
    // append_line inserts separators without escaping them.
    if (format == "tsv") return joined_by("\\t");
    if (format == "pipes") return joined_by("|");
    return {};  // csv and unknown formats: comma-joined
  }
  if (!p.style) return {};
  const std::string& style = *p.style;
  // With no explode given, "pipeDelimited" is joined (name=a|b) and "form" is repeated
  // (name=a&name=b). An explicit true makes the delimited styles repeat as well.
  const bool explode = p.explode.value_or(style == "form");
  // Arrays of objects go as their APIs read them, each item by its index (name[0][key]=value).
  if (style == "deepObject") return {ValueSpread::deep_object, ""};
  if (style != "form" && style != "spaceDelimited" && style != "pipeDelimited") return {};
  if (explode) return {ValueSpread::repeated, ""};
  if (style == "spaceDelimited") return joined_by(" ");
  if (style == "pipeDelimited") return joined_by("|");
  return {};
}

// An absent style equals none of these names, so it ends in the `single` form.
ValueForm object_form(const ApiParameter& p) {
  if (p.style == "deepObject") return {ValueSpread::deep_object, ""};
  if (p.style == "spaceDelimited") return {ValueSpread::object_joined, " "};
  if (p.style == "pipeDelimited") return {ValueSpread::object_joined, "|"};
  if (p.style != "form") return {};
  // For {a: 1, b: 2}, the exploded form gives a=1&b=2 and the other gives name=a,1,b,2. The
  // separator matters to the second only.
  return {p.explode.value_or(true) ? ValueSpread::object_entries : ValueSpread::object_joined, ","};
}

// Headers know only the simple style and cookies the form style; paths take simple, label and
// matrix. Exploded by default in the form style only.
std::string style_call(const ApiParameter& p, const std::string& key, const std::string& encode) {
  std::string style = p.in == "cookie" ? "form" : "simple";
  if (p.in == "path" && (p.style == "label" || p.style == "matrix")) style = *p.style;
  const bool explode = p.explode.value_or(style == "form");
  // `encode` is the name of a function in the generated file, passed on uncalled for styleValue to
  // use.
  return "styleValue('" + ts_single_quoted(p.name) + "', input." + key + ", '" + style + "', " +
         (explode ? "true" : "false") + ", " + encode + ")";
}

}  // namespace

ValueForm value_form(const ApiParameter& p) {
  if (p.type == "array") return array_form(p);
  if (p.type == "object") return object_form(p);
  return {};
}

std::string append_line(const ValueForm& form, const std::string& target, const std::string& name,
                        const std::string& key) {
  const std::string quoted = "'" + ts_single_quoted(name) + "'";
  const std::string value = "input." + key;
  std::string append;
  switch (form.spread) {
    case ValueSpread::single:
      append = target + ".append(" + quoted + ", String(" + value + "))";
      break;
    case ValueSpread::repeated:
      append = value + ".forEach((item: unknown) => " + target + ".append(" + quoted + ", String(item)))";
      break;
    case ValueSpread::joined:
      append = target + ".append(" + quoted + ", " + value + ".map(String).join('" + form.separator + "'))";
      break;
    case ValueSpread::deep_object:
      append = "deepPairs(" + quoted + ", " + value + ").forEach(([entry, item]) => " + target + ".append(entry, item))";
      break;
    case ValueSpread::object_entries:
      append = "Object.entries(" + value + ").forEach(([entry, item]) => " + target + ".append(entry, String(item)))";
      break;
    case ValueSpread::object_joined:
      // Keys and values share one separator: with "|", {a: 1, b: 2} becomes "a|1|b|2".
      append = target + ".append(" + quoted + ", Object.entries(" + value + ").map(([entry, item]) => entry + '" +
               form.separator + "' + String(item)).join('" + form.separator + "'))";
      break;
  }
  // An omitted input appends nothing. The `if` has no braces, so each form above must stay a
  // single expression.
  return "    if (" + value + " !== undefined) " + append + ";";
}

bool written_in_style(const ApiParameter& p) {
  if (p.in != "path" && p.in != "header" && p.in != "cookie") return false;
  if (p.type == "array" || p.type == "object") return true;
  // A plain value needs styleValue only for the prefix that label and matrix put before it; in
  // headers and cookies a plain value goes unstyled whatever its style says.
  return p.in == "path" && (p.style == "label" || p.style == "matrix");
}

std::string path_value(const ApiParameter& p, const std::string& key) {
  return written_in_style(p) ? style_call(p, key, "pathSegment") : "pathSegment(input." + key + ")";
}

std::string header_value(const ApiParameter& p, const std::string& key) {
  return written_in_style(p) ? style_call(p, key, "String") : "input." + key;
}

std::string cookie_value(const ApiParameter& p, const std::string& key) {
  return written_in_style(p) ? "new CookiePairs(" + style_call(p, key, "encodeURIComponent") + ")" : "input." + key;
}

}  // namespace md::generate_spec
