// Compiling DrawingML presets into programs with resolved operands.
#include "DmlPresetProgram.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "DmlPresetDefinitions.h"

namespace {

// Names are kept as long as the working record keeps them.
std::string Truncated(const char* text, size_t length) {
  return std::string(text, std::min<size_t>(length, kDmlNameCapacity - 1));
}

// Turns operand text into references while one preset is compiled. An adjust's index is its
// position in adjustNames_, which matches its slot in adjustDefaults; a guide's index is its
// position in the program's guides.
class Resolver {
 public:
  void AddAdjust(const char* name) { adjustNames_.push_back(Truncated(name, std::strlen(name))); }
  // A later definition of a name replaces the earlier one.
  void AddGuide(const char* name, int32_t index) {
    // Operands resolved before a redefinition keep the old index: with a name defined as guides 3
    // and 7, guides 4 to 7 refer to 3, and whatever is compiled later refers to 7.
    guides_[Truncated(name, std::strlen(name))] = index;
  }

  // The same order of lookup as resolving the text at drawing time.
  DmlOperandRef Resolve(const char* text, size_t length) const {
    // Starts as DmlRefZero, so empty text and unknown names both evaluate to 0.
    DmlOperandRef ref;
    if (text == nullptr || length == 0) return ref;
    double number = 0;
    if (DmlShape_NumericOperand(text, length, &number)) {
      ref.kind = DmlRefNumber;
      ref.number = number;
      return ref;
    }
    // Built-ins are tried before the preset's own names, so an adjust or guide with the same name
    // is not reached.
    const int32_t builtIn = DmlShape_FindBuiltIn(text, length);
    if (builtIn >= 0) {
      ref.kind = DmlRefBuiltIn;
      ref.index = builtIn;
      return ref;
    }
    const std::string name(text, length);
    for (size_t i = 0; i < adjustNames_.size(); ++i) {
      // An unnamed adjust matches nothing but still takes up a slot, which keeps the later indices
      // in step.
      if (!adjustNames_[i].empty() && adjustNames_[i] == name) {
        ref.kind = DmlRefAdjust;
        ref.index = static_cast<int32_t>(i);
        return ref;
      }
    }
    auto it = guides_.find(name);
    if (it != guides_.end()) {
      ref.kind = DmlRefGuide;
      ref.index = it->second;
    }
    return ref;
  }

  DmlOperandRef Resolve(const char* text) const { return Resolve(text, std::strlen(text)); }

 private:
  std::vector<std::string> adjustNames_;
  std::unordered_map<std::string, int32_t> guides_;
};

// An element of another name stays DmlCmdOther with zero operands. A missing pt or attribute reads
// as empty text through pugixml's null handles and so resolves to zero.
DmlProgramCommand CompileCommand(pugi::xml_node command, const Resolver& resolver) {
  DmlProgramCommand out;
  const char* name = command.name();
  auto point = [&](pugi::xml_node pt, int slot) {
    out.operands[slot] = resolver.Resolve(pt.attribute("x").value());
    out.operands[slot + 1] = resolver.Resolve(pt.attribute("y").value());
  };
  if (std::strcmp(name, "moveTo") == 0 || std::strcmp(name, "lnTo") == 0) {
    // Only two names reach this line, so the first letter tells them apart.
    out.kind = name[0] == 'm' ? DmlCmdMoveTo : DmlCmdLineTo;
    point(command.child("pt"), 0);
  } else if (std::strcmp(name, "quadBezTo") == 0) {
    out.kind = DmlCmdQuadTo;
    pugi::xml_node q = command.child("pt");
    point(q, 0);
    point(q.next_sibling("pt"), 2);
  } else if (std::strcmp(name, "cubicBezTo") == 0) {
    out.kind = DmlCmdCubicTo;
    pugi::xml_node p1 = command.child("pt");
    pugi::xml_node p2 = p1.next_sibling("pt");
    point(p1, 0);
    point(p2, 2);
    point(p2.next_sibling("pt"), 4);
  } else if (std::strcmp(name, "arcTo") == 0) {
    out.kind = DmlCmdArcTo;
    // This order fixes the operand slots: the arc drawing code reads wR, hR, stAng and swAng from
    // slots 0 to 3.
    static const char* const kNames[] = {"wR", "hR", "stAng", "swAng"};
    for (int i = 0; i < 4; ++i) out.operands[i] = resolver.Resolve(command.attribute(kNames[i]).value());
  } else if (std::strcmp(name, "close") == 0) {
    out.kind = DmlCmdClose;
  }
  return out;
}

struct Programs {
  std::vector<DmlPresetProgram> byName;
};

const Programs& Shared() {
  // If compiling throws, the static stays uninitialised and the next call tries again; an empty
  // list from null definitions is kept for good.
  static const std::unique_ptr<Programs> programs = [] {
    auto p = std::make_unique<Programs>();
    const pugi::xml_document* definitions = DmlPresetDefinitions();
    if (definitions == nullptr) return p;
    for (pugi::xml_node shape : definitions->child("presetShapeDefinitons").children()) {
      if (shape.type() != pugi::node_element) continue;
      p->byName.emplace_back();
      DmlPresetProgram_Compile(shape, &p->byName.back());
    }
    // Sorted for the binary search in DmlPresetProgram_Find. Being stable, it keeps presets of
    // equal name in document order, and the search finds the first of them.
    std::stable_sort(p->byName.begin(), p->byName.end(),
                     [](const DmlPresetProgram& a, const DmlPresetProgram& b) {
                       return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
                     });
    return p;
  }();
  return *programs;
}

}  // namespace

// The order of the sections matters, because a name resolves only once it is registered: adjusts
// come first, then guides, and the rectangle and paths last, where they can refer to all of them.
void DmlPresetProgram_Compile(pugi::xml_node shape, DmlPresetProgram* program) {
  *program = DmlPresetProgram();
  program->name = shape.name();
  Resolver resolver;
  for (pugi::xml_node gd : shape.child("avLst").children("gd")) {
    // Adjusts beyond the capacity are dropped and their names are not registered.
    if (program->adjustCount == kDmlAdjustCount) break;
    // For "val 16667" the number is read from offset 4, giving 16667; a missing formula or one of
    // four characters or fewer gives 0.
    const char* formula = gd.attribute("fmla").value();
    // Defaults are written "val <number>".
    program->adjustDefaults[program->adjustCount++] =
        std::strlen(formula) > 4 ? static_cast<int32_t>(std::strtol(formula + 4, nullptr, 10)) : 0;
    resolver.AddAdjust(gd.attribute("name").value());
  }

  int32_t index = 0;
  for (pugi::xml_node gd : shape.child("gdLst").children("gd")) {
    DmlProgramGuide guide;
    const char* formula = gd.attribute("fmla").value();
    int32_t operands = 0, length = 0;
    guide.op = DmlShape_ParseFormulaOperator(formula, &operands, &length);
    // A guide without a recognised operator is still stored, and drawing gives it the value 0, so
    // the indices of later guides still match their positions.
    if (guide.op != DmlOpNone) {
      // Operands the formula leaves out stay empty and resolve to zero.
      const char* texts[3] = {"", "", ""};
      size_t lengths[3] = {0, 0, 0};
      DmlShape_SplitOperands(formula + length, texts, lengths);
      // A guide sees only earlier guides, so it is named after it is compiled.
      for (int i = 0; i < operands && i < 3; ++i) guide.operands[i] = resolver.Resolve(texts[i], lengths[i]);
    }
    program->guides.push_back(guide);
    // Registering last also lets a guide that reuses a name refer in its own formula to the
    // earlier holder of that name.
    resolver.AddGuide(gd.attribute("name").value(), index++);
  }

  if (pugi::xml_node rect = shape.child("rect")) {
    program->hasRect = 1;
    static const char* const kSides[] = {"l", "t", "r", "b"};
    for (int i = 0; i < 4; ++i) {
      // A side that is not given keeps rectHas at 0, and drawing then leaves that edge at 0.
      if (pugi::xml_attribute a = rect.attribute(kSides[i])) {
        program->rectHas[i] = 1;
        program->rect[i] = resolver.Resolve(a.value());
      }
    }
  }

  for (pugi::xml_node p : shape.child("pathLst").children("path")) {
    DmlProgramPath path;
    path.extrusionOk = p.attribute("extrusionOk").as_bool(false) ? 1 : 0;
    path.stroke = p.attribute("stroke").as_bool(true) ? 1 : 0;
    if (pugi::xml_attribute fill = p.attribute("fill")) path.fillMode = DmlShape_FillModeOf(fill.value(), &path.fill);
    // The flag separates a missing height from a given 0: drawing replaces a missing one with the
    // shape's height, while a 0 turns scaling off.
    if (pugi::xml_attribute h = p.attribute("h")) {
      path.hasHeight = 1;
      path.height = h.as_double();
    }
    if (pugi::xml_attribute w = p.attribute("w")) {
      path.hasWidth = 1;
      path.width = w.as_double();
    }
    // All paths share one command list and hold offsets into it, which stay right when the vector
    // grows. After a first path of 5 commands, a second with 3 gets firstCommand 5 and
    // commandCount 3.
    path.firstCommand = program->commands.size();
    for (pugi::xml_node command = p.first_child(); command; command = command.next_sibling())
      if (command.type() == pugi::node_element)
        program->commands.push_back(CompileCommand(command, resolver));
    path.commandCount = program->commands.size() - path.firstCommand;
    program->paths.push_back(path);
  }
}

// A null or empty name returns before anything is compiled. The returned pointer refers into the
// shared list, which does not change once built, so callers must not free it.
const DmlPresetProgram* DmlPresetProgram_Find(const char* name) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  const std::vector<DmlPresetProgram>& programs = Shared().byName;
  auto it = std::lower_bound(programs.begin(), programs.end(), name,
                             [](const DmlPresetProgram& p, const char* key) {
                               return std::strcmp(p.name.c_str(), key) < 0;
                             });
  // For an unknown name lower_bound stops at the next greater one, so equality has to be checked.
  if (it != programs.end() && it->name == name) return &*it;
  return nullptr;
}
