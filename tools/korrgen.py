#!/usr/bin/env python3
"""Generates the module's automation layer from the tables of drv/tarvicmod.

Per automation class, into <out>/tarvicmod/<module>/ind/:
  kr_tarvic_<snake>_korr.hpp/.cpp   interface, journalled and unjournalled implementations, journal
                                     wrappers with the exception hand-back, replay functions, exported C
                                     entries, InitializeClass, DestroyClass, TestPrint, InitializeBuilder,
                                     the standard bodies and the declarations of the hand-written ones
  Tarvic_<Class>PropertyOwner.hpp/.cpp   the property owner over the hand-written owner engine
and <out>/tarvicmod/tarvic_registrations.cpp with every static object made at load, in start-up order.

  korrgen.py --tables DIR --src DIR --out DIR     generate (files whose text is unchanged are not rewritten)
  korrgen.py --tables DIR --list-outputs           the files a generation writes, one a line
  korrgen.py --tables DIR --list-hand              the hand-written bodies, one a line
  korrgen.py --tables DIR --manifest FILE          the entries as JSON, for tests
"""

from __future__ import annotations

import argparse
import json
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import korr_tables as kt  # noqa: E402

GENERATOR = "tools/korrgen.py"
REPOSITORY = Path(__file__).resolve().parent.parent


def shown(path: Path) -> str:
    """A path as generated files name it: relative to the repository when it lies inside."""
    try:
        return str(path.resolve().relative_to(REPOSITORY))
    except ValueError:
        return str(path)


# ---- Names and types ---------------------------------------------------------------------------------

def ident(name: str) -> str:
    """A C++ identifier made from an automation name."""
    return "".join(ch if ch.isalnum() else "_" for ch in name)


def qualify(cpp_class: str) -> str:
    return cpp_class if "::" in cpp_class else "Velk::Tarvic::" + cpp_class


class Generator:
    def __init__(self, tables: kt.Tables, src: Path | None):
        self.tables = tables
        self.src = src
        self.outputs: dict[str, str] = {}

    # -- object classes and their headers

    def header_of(self, cpp_class: str) -> str | None:
        """The include path of a module class's header, or None when the class has no header yet."""
        if "::" in cpp_class and not cpp_class.startswith("Velk::Tarvic::"):
            return None
        short = cpp_class.rsplit("::", 1)[-1]
        if self.src is None:
            return f"tarvicmod/unknown/ind/Tarvic_{short}.hpp"
        found = sorted(self.src.glob(f"tarvicmod/*/ind/Tarvic_{short}.hpp"))
        return str(found[0].relative_to(self.src)) if found else None

    def target_type(self, cls: kt.AutomationClass) -> str:
        return qualify(cls.object)

    def complete(self, cls: kt.AutomationClass) -> bool:
        """Whether the object class of the class is written (its header exists)."""
        if not cls.has_members or cls.target == "implicit":
            return True
        if "::" in cls.object and not cls.object.startswith("Velk::Tarvic::"):
            return True
        return self.header_of(cls.object) is not None

    def pointer_type(self, automation_class: str) -> str:
        if automation_class in self.tables.pointer_types:
            return self.tables.pointer_types[automation_class]
        cls = self.tables.find(automation_class)
        if cls is not None and cls.object:
            return qualify(cls.object)
        return "Velk::OM::Object"

    # -- parameters

    def parameters(self, entry: kt.Entry, with_target: bool = True) -> list[str]:
        params = []
        if with_target:
            if entry.target == "ptr":
                params.append(f"{self.target_type(entry.cls)}* target")
            elif entry.target == "tag":
                params.append("Velk::tag_t target")
        for a in entry.arguments:
            params.extend(self.argument_parameters(a))
        return params

    # The C++ type of one value of a kind, and of one element of an array kind.
    VALUE_TYPES = {"logical": "bool", "double": "double", "string": "char*", "utf8": "TEXT_s*", "enum": "int",
                   "tag": "Velk::tag_t"}
    ELEMENT_TYPES = {"double_array": "double", "tag_array": "Velk::tag_t", "string_array": "char*"}

    def argument_parameters(self, a: kt.Argument) -> list[str]:
        """The parameters of an argument: inputs by value, results and outputs as places to write."""
        n, k = a.name, a.kind
        if k == "ptr":
            value = f"{self.pointer_type(a.klass)}*"
        elif k in ("string", "pathname") and a.direction == "in":
            value = "const char*"
        else:
            value = self.VALUE_TYPES.get(k)
        if a.direction == "in":
            if k == "struct":
                return [f"{self.struct_type(a.klass)} const* {n}"]
            if k == "double_array":
                return [f"int {n}Count", f"double const* {n}"]
            return [f"{value} {n}"]
        if value is not None:
            return [f"{value}* {n}"]
        element = f"{self.pointer_type(a.klass)}*" if k == "ptr_array" else self.ELEMENT_TYPES[k]
        return [f"int* {n}Count", f"{element}** {n}"]

    @staticmethod
    def struct_type(name: str) -> str:
        return {"VornOpen.Matrix3x3": "Velk::Korr::Matrix3x3", "VornOpen.Point3d": "Velk::Korr::Point3d"}[name]

    def argument_names(self, entry: kt.Entry, with_target: bool = True) -> list[str]:
        names = []
        if with_target and entry.target != "implicit":
            names.append("target")
        for a in entry.arguments:
            if a.kind in ("double_array", "ptr_array", "tag_array", "string_array"):
                names.extend([f"{a.name}Count", a.name])
            else:
                names.append(a.name)
        return names

    # -- records

    def record_variables(self, cls: kt.AutomationClass) -> list[tuple[str, str, str]]:
        """(C++ type, variable, initialising expression) of every record the class initialisation looks up."""
        result = []
        for lookup in cls.lookups:
            words = lookup.split()
            if words[0] == "class":
                result.append(("Korr_type_class_s*", "s_class_" + ident(words[1]),
                               f'Korr_lookup_or_create_class("{words[1]}")'))
            elif words[0] == "template":
                result.append(("Korr_type_class_s*", "s_class_" + ident(words[1]),
                               f'Korr_lookup_or_create_template_class("{words[1]}", "{words[2]}", "{words[3]}")'))
            elif words[0] == "enum":
                result.append(("Korr_type_enum_s*", "s_enum_" + ident(words[1]),
                               f'Korr_lookup_or_create_enum("{words[1]}", 4)'))
            elif words[0] == "struct":
                result.append(("Korr_type_struct_s*", "s_struct_" + ident(words[1]),
                               f'Korr_lookup_struct("{words[1]}")'))
        return result

    def record_of(self, cls: kt.AutomationClass, a: kt.Argument) -> str:
        prefix = {"enum": "s_enum_", "struct": "s_struct_"}.get(a.kind, "s_class_")
        variable = prefix + ident(a.klass)
        if variable not in {v for _, v, _ in self.record_variables(cls)}:
            raise kt.TableError(f"{cls.name}: {a.klass} of argument {a.name} is not looked up")
        return variable

    # ---- Generation ----------------------------------------------------------------------------------

    def generate(self) -> dict[str, str]:
        for cls in self.tables.classes():
            base = f"tarvicmod/{cls.module}/ind/kr_tarvic_{cls.snake}_korr"
            self.outputs[base + ".hpp"] = self.journal_header(cls)
            self.outputs[base + ".cpp"] = self.journal_source(cls)
            if cls.owner is not None:
                owner = f"tarvicmod/{cls.module}/ind/Tarvic_{cls.name}PropertyOwner"
                self.outputs[owner + ".hpp"] = self.owner_header(cls)
                self.outputs[owner + ".cpp"] = self.owner_source(cls)
        self.outputs["tarvicmod/tarvic_registrations.cpp"] = self.registrations()
        self.outputs["tarvicmod/automation_invokers.cpp"] = self.invokers()
        return self.outputs

    def banner(self, source: str) -> str:
        return f"// Generated by {GENERATOR} from {source}; do not edit.\n"

    def table_of(self, cls: kt.AutomationClass) -> str:
        return shown(self.tables.root / cls.module / "ind" / f"{cls.module}.toml")

    # -- journal header

    def journal_header(self, cls: kt.AutomationClass) -> str:
        out = [self.banner(self.table_of(cls)), "#pragma once\n",
               '#include "journal/Velk_HostAutomation.hpp"', '#include "journal/Velk_Korr.hpp"\n',
               "#include <cstdint>\n"]
        forward = self.forward_declarations(cls)
        if forward:
            out.append(forward)
        for enum in cls.enums:
            if enum.ctype is None:
                ctype = kt.enum_ctype(cls, enum)
                out.append(f"/// \"{enum.name}\".")
                out.append(f"enum {ctype} : int {{")
                for member, value in enum.members:
                    out.append(f"    {ctype}_{member} = {value},")
                out.append("};\n")
        if cls.has_members:
            out.append("namespace Velk::Tarvic {\n")
            out.append(f"/// The bodies of the members of \"{cls.full_name}\": each returns 0 or a message number.")
            out.append(f"namespace {cls.name}JournalImpl {{")
            for entry in cls.entries:
                how = "written by hand" if entry.body.form == "hand" else "generated"
                out.append(f"/// {entry.kind} {entry.member} ({how}).")
                out.append(f"int {entry.function}({', '.join(self.parameters(entry))});")
            out.append(f"}}  // namespace {cls.name}JournalImpl\n")
            out.append("}  // namespace Velk::Tarvic\n")
            out.append(f"/// The automation interface of \"{cls.full_name}\": slot 0 is the interface hash, then one")
            out.append("/// operation per getter, setter and method in slot order.")
            out.append(f"class Tarvic_{cls.name}_Interface : public Velk::Korr::IKRInterface {{")
            out.append("public:")
            out.append(f"    static constexpr std::uint32_t Hash = 0x{cls.hash:08X}u;")
            for entry in cls.entries:
                out.append(f"    virtual int {entry.function}({', '.join(self.parameters(entry))}) const = 0;")
            out.append("\nprotected:")
            out.append(f"    ~Tarvic_{cls.name}_Interface() = default;")
            out.append("};\n")
            for which in ("Journalled", "Unjournalled"):
                what = "records every call in the journal" if which == "Journalled" else "calls the bodies directly"
                out.append(f"/// The implementation that {what}.")
                out.append(f"class Tarvic_{cls.name}_{which}Impl final : public Tarvic_{cls.name}_Interface {{")
                out.append("public:")
                out.append(f"    constexpr Tarvic_{cls.name}_{which}Impl() = default;")
                out.append("    std::uint32_t GetInterfaceHash() const override { return Hash; }")
                for entry in cls.entries:
                    out.append(f"    int {entry.function}({', '.join(self.parameters(entry))}) const override;")
                out.append("};\n")
        out.append(f"/// The journaling code of \"{cls.full_name}\".")
        out.append(f"namespace Tarvic_{cls.name}_Journal {{")
        out.append("/// Creates the class records (once; the flag is set first).")
        out.append("void InitializeClass();")
        out.append("void DestroyClass();")
        out.append("/// The autotest print of an object of the class.")
        out.append("void TestPrint(Velk::tag_t const* object, const char* name, int depth);")
        if cls.builder:
            out.append("/// The builder initialisation: traverses the builder's sub-objects and writes the defaults.")
            out.append("void InitializeBuilder(Velk::tag_t builder, bool needsDefaults);")
        if cls.has_members:
            out.append(f"extern Tarvic_{cls.name}_JournalledImpl journalledImpl;")
            out.append(f"extern Tarvic_{cls.name}_UnjournalledImpl unjournalledImpl;")
            for entry in cls.entries:
                out.append(f"int {entry.function}({', '.join(self.parameters(entry))});")
                out.append(f"void {entry.replay}(Velk::Korr::Call& call);")
        out.append(f"}}  // namespace Tarvic_{cls.name}_Journal\n")
        if cls.has_members:
            out.append('extern "C" {')
            for entry in cls.entries:
                out.append(f"int {entry.c_entry}({', '.join(self.parameters(entry))});")
            out.append('}')
        return "\n".join(out) + "\n"

    def forward_declarations(self, cls: kt.AutomationClass) -> str:
        tarvic = set()
        velk = set()
        types = []
        if cls.has_members and cls.target != "implicit":
            types.append(self.target_type(cls))
        for entry in cls.entries:
            for a in entry.arguments:
                if a.kind in ("ptr", "ptr_array"):
                    types.append(self.pointer_type(a.klass))
        for t in types:
            if t.startswith("Velk::Tarvic::"):
                tarvic.add(t.split("::")[-1])
            elif t.startswith("Velk::") and t.count("::") == 1:
                velk.add(t.split("::")[-1])
        lines = []
        if velk:
            lines.append("namespace Velk {")
            lines.extend(f"class {name};" for name in sorted(velk))
            lines.append("}  // namespace Velk")
        if tarvic:
            lines.append("namespace Velk::Tarvic {")
            lines.extend(f"class {name};" for name in sorted(tarvic))
            lines.append("}  // namespace Velk::Tarvic")
        return "\n".join(lines) + "\n" if lines else ""

    # -- journal source

    def includes(self, cls: kt.AutomationClass) -> list[str]:
        headers = set()
        if cls.has_members and cls.target == "ptr" and self.complete(cls):
            header = self.header_of(cls.object)
            if header:
                headers.add(header)
        for entry in cls.entries:
            for a in entry.arguments:
                if a.kind in ("ptr", "ptr_array"):
                    header = self.header_of(self.pointer_type(a.klass))
                    if header:
                        headers.add(header)
            if entry.body.form == "tagtarget":
                header = self.header_of(entry.body.target_class)
                if header:
                    headers.add(header)
        return sorted(headers)

    def journal_source(self, cls: kt.AutomationClass) -> str:
        complete = self.complete(cls)
        out = [self.banner(self.table_of(cls)),
               f'#include "tarvicmod/{cls.module}/ind/kr_tarvic_{cls.snake}_korr.hpp"\n',
               '#include "tarvicmod/journal/ind/Tarvic_JournalRuntime.hpp"']
        out.extend(f'#include "{h}"' for h in self.includes(cls))
        out.append('#include "display/Velk_Display.hpp"')
        out.append('#include "expressions/Velk_Expression.hpp"')
        out.append('#include "part/Velk_Part.hpp"')
        out.append('#include "update/Velk_Builder.hpp"')
        out.append('#include "update/Velk_BuilderList.hpp"\n')
        out.append("#include <exception>\n")
        if not complete:
            out.append(f"// {cls.object} is not written yet: its bodies are placeholders and its objects are")
            out.append("// journalled by address.\n")
        out.append("namespace {\n")
        out.append(f'[[maybe_unused]] constexpr const char* kSourceFile = "{cls.source_file}";')
        out.append(f'[[maybe_unused]] constexpr const char* kClassName = "{cls.full_name}";')
        out.append(f'constexpr const char* kParentName = "{cls.parent}";\n')
        out.append("Korr_type_class_s* s_class = nullptr;")
        for ctype, variable, _ in self.record_variables(cls):
            out.append(f"{ctype} {variable} = nullptr;")
        out.append("unsigned char s_initialised = 0;\n")
        if cls.builder and cls.defaults:
            out.append("constexpr Velk::Tarvic::Journal::BuilderDefault kDefaults[] = {")
            for path, text in cls.defaults:
                out.append(f'    {{"{path}", "{text}"}},')
            out.append("};\n")
        out.append("}  // namespace\n")
        out.append(self.initialize_class(cls))
        out.append(self.test_print(cls, complete))
        if cls.builder:
            out.append(self.initialize_builder(cls))
        if cls.has_members:
            for entry in cls.entries:
                out.append(self.body(entry, complete))
            out.append(self.implementations(cls))
            for entry in cls.entries:
                out.append(self.wrapper(entry, complete))
                out.append(self.replay(entry, complete))
                out.append(self.c_entry(entry))
        return "\n".join(out) + "\n"

    def initialize_class(self, cls: kt.AutomationClass) -> str:
        out = [f"void Tarvic_{cls.name}_Journal::InitializeClass()", "{",
               "    if (s_initialised)", "        return;", "    s_initialised = 1;"]
        records = {v: init for _, v, init in self.record_variables(cls)}
        for lookup in cls.lookups:
            words = lookup.split()
            if words[0] == "file":
                out.append(f'    Velk::Korr::FileInitializer::Initialize("{words[1]}");')
                continue
            prefix = {"class": "s_class_", "template": "s_class_", "enum": "s_enum_", "struct": "s_struct_"}[words[0]]
            variable = prefix + ident(words[1])
            out.append(f"    {variable} = {records[variable]};")
        third = ", true" if cls.create_third_argument else ""
        out.append(f"    s_class = Korr_create_class(kClassName, kParentName{third});")
        for enum in cls.enums:
            for member, value in enum.members:
                out.append(f'    Korr_add_enum_member(s_enum_{ident(enum.name)}, "{member}", {value});')
        out.append(f"    Korr_test_register_print_fn(kClassName, &Tarvic_{cls.name}_Journal::TestPrint);")
        if cls.builder:
            out.append(f"    Korr_register_initialisation_function(kClassName, &Tarvic_{cls.name}_Journal::InitializeBuilder);")
        for accessor in kt.derived_accessors(cls):
            words = accessor.split()
            prop, kind, sub = words[0], words[1], len(words) > 2
            function = "Korr_declare_tag_property_accessor" if kind == "tag" else "Korr_declare_ptr_property_accessor"
            out.append(f'    {function}(s_class, "{prop}", &Tarvic_{cls.name}_Journal::ReplayGet{prop}, 0, '
                       f'{"true" if sub else "false"});')
        for entry in cls.entries:
            kind = {"get": "Get", "set": "Set", "method": "Method"}[entry.kind]
            js = f'"{entry.javascript}"' if entry.javascript else "nullptr"
            out.append(f'    Korr_register_replay_function(kClassName, Velk::Korr::CallKind::{kind}, "{entry.member}", '
                       f"{1 if entry.attr1 else 0}, {js}, &Tarvic_{cls.name}_Journal::{entry.replay});")
        out.append("}\n")
        out.append(f"void Tarvic_{cls.name}_Journal::DestroyClass()")
        out.append("{")
        out.append("    Korr_destroy_class(kClassName, kParentName);")
        out.append("}\n")
        return "\n".join(out)

    def test_print(self, cls: kt.AutomationClass, complete: bool) -> str:
        out = [f"void Tarvic_{cls.name}_Journal::TestPrint(Velk::tag_t const* object, const char* name, int depth)", "{",
               "    if (name != nullptr)", "        Korr_test_print_tag_start(*object, name, depth);",
               "    if (Velk::Korr::Autotest::APIPrintEnabled(kClassName)) {"]
        impl = f"Velk::Tarvic::{cls.name}JournalImpl"
        target = self.target_type(cls) if cls.has_members and cls.target == "ptr" else None
        if not complete:
            out.append(f"        // The properties are printed once {cls.object} is written.")
        for row in cls.prints if complete else []:
            prop = row.getter[3:]
            getter = cls.getter(prop)
            argument = getter.arguments[0]
            body = f"&{impl}::{getter.function}"
            if row.kind in ("string", "double", "logical"):
                out.append(f'        Korr_test_print_{row.kind}_prop("{row.getter}", *object, {body}, "{row.name}");')
            elif row.kind == "enum":
                record = "s_enum_" + ident(row.detail[0])
                out.append(f'        Korr_test_print_enum_prop("{row.getter}", *object, {record}, {body}, "{row.name}", '
                           f'"{row.detail[1]}");')
            elif row.kind == "object" and argument.kind == "tag":
                out.append(f'        Korr_test_print_object_prop("{row.getter}", *object, {body}, "{row.name}", '
                           f'"{row.detail[0]}");')
            else:
                # A pointer property prints as a method.
                value_type = self.pointer_type(argument.klass)
                out.append(f'        Korr_test_print_method_start("{row.getter}");')
                out.append("        {")
                out.append(f"            {value_type}* value = nullptr;")
                out.append("            int code = 0;")
                out.append("            try {")
                out.append(f"                code = {impl}::{getter.function}("
                           f"Velk::Tarvic::Journal::PrintTarget<{target}>(*object), &value);")
                out.append("            } catch (std::exception const& caught) {")
                out.append("                code = Velk::Tarvic::Journal::HandBackForPrint(caught, kSourceFile, __LINE__);")
                out.append("            }")
                out.append("            if (code == 0)")
                out.append(f'                Velk::Tarvic::Journal::PrintParameter(value, "{row.name}", "{row.detail[0]}");')
                out.append("            else")
                out.append(f'                Korr_test_print_error("{row.getter}", code);')
                out.append("        }")
                out.append(f'        Korr_test_print_method_end("{row.getter}");')
        out.append("        if (Velk::Korr::Autotest::m_subobjectNesting == 1)")
        out.append("            Korr_test_print_subobjects_of_object(object, name, 0);")
        out.append("        Korr_test_print_tag_of_class(*object, kParentName, nullptr, 0);")
        out.append("    }")
        out.append("    Korr_test_print_call_custom_print_fn(object, name, kClassName);")
        out.append("    if (name != nullptr)")
        out.append("        Korr_test_print_ptr_end();" if cls.print_end == "ptr" else "        Korr_test_print_tag_end();")
        out.append("}\n")
        return "\n".join(out)

    def initialize_builder(self, cls: kt.AutomationClass) -> str:
        defaults = "kDefaults" if cls.defaults else "{}"
        return "\n".join([
            f"void Tarvic_{cls.name}_Journal::InitializeBuilder(Velk::tag_t builder, bool needsDefaults)", "{",
            f"    Velk::Tarvic::Journal::InitializeBuilder(s_class, kSourceFile, builder, needsDefaults, {defaults});",
            "}\n"])

    # -- bodies

    def body(self, entry: kt.Entry, complete: bool) -> str:
        cls = entry.cls
        signature = f"int Velk::Tarvic::{cls.name}JournalImpl::{entry.function}({', '.join(self.parameters(entry))})"
        form = entry.body.form
        if form == "hand" and complete and not self.tables.placeholders:
            return f"// {entry.function}: written by hand.\n"
        if form == "hand" or not complete:
            what = "written by hand" if form == "hand" else f"generated once {cls.object} is written"
            return "\n".join([
                f"// A placeholder until the body is {what}: a definition elsewhere replaces it.",
                f"[[gnu::weak]] {signature}", "{",
                f'    Velk::Tarvic::Journal::RaiseNotAvailable(kSourceFile, __LINE__, kClassName, "{entry.function}");',
                "}\n"])
        out = [signature, "{"]
        b = entry.body
        if form == "tagtarget":
            target_class = qualify(b.target_class)
            method = b.method.split("::")[-1]
            out.append(f"    {target_class}* builder = Velk::OM::TagCast<{target_class}>(target);")
            if b.result_is_code:
                out.append(f"    return builder->{method}();")
            else:
                out.append(f"    builder->{method}();")
                out.append("    return 0;")
            out.append("}\n")
            return "\n".join(out)
        argument = entry.arguments[0]
        out.append("    Velk::Tarvic::Journal::RequireTarget(target, kSourceFile, __LINE__);")
        if entry.kind == "get":
            if form == "string":
                out.append(f"    *{argument.name} = target->{b.getter}().copy();")
            else:
                out.append(f"    *{argument.name} = target->{b.getter}();")
        else:
            value = argument.name
            if argument.kind in ("string", "pathname"):
                value = f"Velk::UString({argument.name})"
            if form == "builder":
                out.append(f"    target->{b.method}({value});")
            else:
                out.append(f"    target->{b.setter}({value});")
        out.append("    return 0;")
        out.append("}\n")
        return "\n".join(out)

    def implementations(self, cls: kt.AutomationClass) -> str:
        out = []
        for which, callee in (("Journalled", f"Tarvic_{cls.name}_Journal"),
                              ("Unjournalled", f"Velk::Tarvic::{cls.name}JournalImpl")):
            for entry in cls.entries:
                out.append(f"int Tarvic_{cls.name}_{which}Impl::{entry.function}({', '.join(self.parameters(entry))}) const")
                out.append("{")
                if which == "Unjournalled" and entry.target == "ptr" and not cls.null_target:
                    out.append("    Velk::Tarvic::Journal::RequireTarget(target, kSourceFile, __LINE__);")
                out.append(f"    return {callee}::{entry.function}({', '.join(self.argument_names(entry))});")
                out.append("}\n")
        out.append(f"constinit Tarvic_{cls.name}_JournalledImpl Tarvic_{cls.name}_Journal::journalledImpl;")
        out.append(f"constinit Tarvic_{cls.name}_UnjournalledImpl Tarvic_{cls.name}_Journal::unjournalledImpl;\n")
        return "\n".join(out)

    def wrapper(self, entry: kt.Entry, complete: bool) -> str:
        cls = entry.cls
        out = [f"int Tarvic_{cls.name}_Journal::{entry.function}({', '.join(self.parameters(entry))})", "{",
               "    if (!s_initialised)", "        InitializeClass();"]
        # Result places start defined, so that a body that writes nothing leaves 0, false or null.
        for a in entry.arguments:
            if a.direction == "in":
                continue
            if a.kind in ("double_array", "ptr_array", "tag_array", "string_array"):
                out.append(f"    *{a.name}Count = 0;")
                out.append(f"    *{a.name} = nullptr;")
            else:
                out.append(f"    *{a.name} = {{}};")
        out.append("    int code = 0;")
        out.append("    try {")
        if entry.kind == "method":
            out.append(f'        Korr_start_call(s_class, "{entry.member}", &{entry.replay});')
        else:
            out.append(f'        Korr_start_property_call(s_class, {1 if entry.kind == "get" else 2}, "{entry.member}", '
                       f"&{entry.replay});")
        if entry.attr1:
            out.append("        Korr_set_method_attributes(1);")
        js = f'        Korr_set_javascript_method("{entry.javascript}");' if entry.javascript else None
        if js and entry.target != "implicit":
            out.append(js)
        if entry.target == "ptr":
            if complete:
                out.append("        Korr_this_ptr(target);")
            else:
                out.append("        Korr_this_ptr(static_cast<void const*>(target));")
        elif entry.target == "tag":
            out.append("        Korr_this(target);")
        else:
            out.append("        Korr_this_implicit();")
        if js and entry.target == "implicit":
            out.append(js)
        for a in entry.arguments:
            out.append("        " + self.declaration(cls, a) + ";")
        out.append("        Korr_end_of_arguments();")
        if entry.target == "ptr" and not cls.null_target:
            out.append("        Velk::Tarvic::Journal::RequireTarget(target, kSourceFile, __LINE__);")
        out.append(f"        code = Velk::Tarvic::{cls.name}JournalImpl::{entry.function}("
                   f"{', '.join(self.argument_names(entry))});")
        for a in entry.arguments:
            if a.template and a.direction != "in":
                out.append(f"        Korr_AssociateTemplateTypeClass(*{a.name}, {self.record_of(cls, a)});")
        out.append("    } catch (std::exception const& caught) {")
        out.append("        return Korr_hand_back_exception(caught, kSourceFile, __LINE__);")
        out.append("    }")
        out.append("    Korr_end_call(code);")
        out.append("    return code;")
        out.append("}\n")
        return "\n".join(out)

    # The journal declaration of an argument, by direction and kind ({n} name, {q} quoted name, {r} record).
    IN_DECLARATIONS = {
        "logical": "Korr_in_logical(&{n}, {q})", "double": "Korr_in_double(&{n}, {q}, 0)",
        "string": "Korr_in_string({n}, {q})", "pathname": "Korr_in_pathname({n}, {q}, false)",
        "enum": "Korr_in_enum({r}, &{n}, {q})", "tag": "Korr_in_tag({r}, &{n}, {q})",
        "ptr": "Korr_in_ptr({r}, &{n}, {q})", "struct": "Korr_in_struct({r}, {n}, {q})",
        "double_array": "Korr_in_double_array({n}Count, {n}, {q})",
    }
    RESULT_DECLARATIONS = {
        "logical": "Korr_result_logical({n}, {q})", "double": "Korr_result_double({n}, {q})",
        "string": "Korr_result_string({n}, {q})", "utf8": "Korr_result_utf8_string({n}, {q})",
        "enum": "Korr_result_enum({r}, {n}, {q})", "tag": "Korr_result_tag({r}, {n}, {q})",
        "ptr": "Korr_result_ptr({r}, {n}, {q})", "double_array": "Korr_result_double_array({n}Count, {n}, {q})",
        "ptr_array": "Korr_out_ptr_array({r}, {n}Count, {n}, {q})",
        "tag_array": "Korr_result_tag_array({r}, {n}Count, {n}, {q}, 0)",
        "string_array": "Korr_result_string_array({n}Count, {n}, {q})",
    }

    def declaration(self, cls: kt.AutomationClass, a: kt.Argument) -> str:
        if a.direction == "in":
            template = self.IN_DECLARATIONS[a.kind]
            if a.kind == "ptr" and a.nonnull:
                template = template.replace("Korr_in_ptr", "Korr_in_non_null_ptr")
        else:
            template = self.RESULT_DECLARATIONS[a.kind]
            if a.kind == "double_array" and a.direction == "out":
                template = template.replace("Korr_result_double_array", "Korr_out_double_array")
        record = self.record_of(cls, a) if a.kind in kt.CLASSED_KINDS else ""
        return template.format(n=a.name, q=f'"{a.name}"', r=record)

    def replay(self, entry: kt.Entry, complete: bool) -> str:
        cls = entry.cls
        values = []
        if entry.target == "ptr":
            if complete:
                values.append(f"call.ThisPtr<{self.target_type(cls)}>()")
            else:
                values.append(f"static_cast<{self.target_type(cls)}*>(call.ThisPtr<void>())")
        elif entry.target == "tag":
            values.append("call.ThisTag()")
        for index, a in enumerate(entry.arguments):
            values.extend(self.replay_values(a, index))
        return "\n".join([
            f"void Tarvic_{cls.name}_Journal::{entry.replay}(Velk::Korr::Call& call)", "{",
            f"    call.SetCode({entry.function}({', '.join(values)}));", "}\n"])

    # The Call accessors a replay function reads an argument with, by direction and kind.
    REPLAY_INPUTS = {"logical": "InLogical", "double": "InDouble", "string": "InString", "pathname": "InString",
                     "enum": "InEnum", "tag": "InTag"}
    REPLAY_RESULTS = {"logical": "ResultLogical", "double": "ResultDouble", "string": "ResultString",
                      "utf8": "ResultUtf8String", "enum": "ResultEnum", "tag": "ResultTag"}
    REPLAY_ARRAYS = {"double_array": "ResultDoubleArray", "tag_array": "ResultTagArray",
                     "string_array": "ResultStringArray"}

    def replay_values(self, a: kt.Argument, index: int) -> list[str]:
        """What the replay function passes for one recorded argument."""
        if a.direction == "in":
            if a.kind in self.REPLAY_INPUTS:
                return [f"call.{self.REPLAY_INPUTS[a.kind]}({index})"]
            if a.kind == "ptr":
                return [f"call.InPtr<{self.pointer_type(a.klass)}>({index})"]
            if a.kind == "struct":
                return [f"reinterpret_cast<{self.struct_type(a.klass)} const*>(call.InStruct({index}))"]
            return [f"call.InDoubleArrayCount({index})", f"call.InDoubleArray({index})"]
        if a.kind in self.REPLAY_RESULTS:
            return [f"call.{self.REPLAY_RESULTS[a.kind]}({index})"]
        if a.kind == "ptr":
            return [f"call.ResultPtr<{self.pointer_type(a.klass)}>({index})"]
        if a.kind == "ptr_array":
            return [f"call.ResultCount({index})", f"call.OutPtrArray<{self.pointer_type(a.klass)}>({index})"]
        return [f"call.ResultCount({index})", f"call.{self.REPLAY_ARRAYS[a.kind]}({index})"]

    def c_entry(self, entry: kt.Entry) -> str:
        """The exported entry point: the guard (Korr_wnt_on_enter_function, then the wrapper; 65 when the
        filter accepts what escaped) around the wrapper."""
        cls = entry.cls
        return "\n".join([
            f'extern "C" [[gnu::visibility("default"), gnu::used]] int {entry.c_entry}({", ".join(self.parameters(entry))})',
            "{",
            f"    KORR_GUARDED_ENTRY(return Tarvic_{cls.name}_Journal::{entry.function}("
            f"{', '.join(self.argument_names(entry))}););",
            "    return Velk::Korr::KORR_SYSTEM_EXCEPTION_CODE;",
            "}\n"])

    # -- property owners

    def owner_header(self, cls: kt.AutomationClass) -> str:
        return "\n".join([
            self.banner(self.table_of(cls)), "#pragma once\n",
            '#include "tarvicmod/journal/ind/Tarvic_PropertyOwnerEngine.hpp"\n',
            "namespace Velk::Korr {\n",
            f"/// The property owner of \"{cls.full_name}\" (parent owner: that of \"{cls.parent}\").",
            f"class Tarvic_{cls.name}PropertyOwner final : public Velk::Tarvic::Journal::OwnPropertyOwner {{",
            "public:",
            "    /// Registers the owner with the property mapper.",
            f"    explicit Tarvic_{cls.name}PropertyOwner(const char* className);",
            "};\n",
            "}  // namespace Velk::Korr\n"])

    def owner_source(self, cls: kt.AutomationClass) -> str:
        complete = self.complete(cls)
        out = [self.banner(self.table_of(cls)),
               f'#include "tarvicmod/{cls.module}/ind/Tarvic_{cls.name}PropertyOwner.hpp"\n',
               f'#include "tarvicmod/{cls.module}/ind/kr_tarvic_{cls.snake}_korr.hpp"',
               '#include "om/Velk_ObjectManager.hpp"', '#include "part/Velk_Part.hpp"', '#include "update/Velk_Builder.hpp"']
        if cls.owner and complete:
            headers = set()
            header = self.header_of(cls.object)
            if header:
                headers.add(header)
            for row in cls.owner:
                getter = cls.getter(row.name)
                if getter.arguments[0].kind == "ptr" and row.value == "Tag":
                    header = self.header_of(self.pointer_type(getter.arguments[0].klass))
                    if header:
                        headers.add(header)
            out.extend(f'#include "{h}"' for h in sorted(headers))
        out.append("")
        out.append("namespace {\n")
        out.append("using Velk::Tarvic::Journal::OwnProperty;")
        out.append("using Velk::Tarvic::Journal::PropertyContent;")
        out.append(f'[[maybe_unused]] constexpr const char* kSourceFile = "{cls.owner_source_file}";')
        out.append(f'[[maybe_unused]] constexpr const char* kClassName = "{cls.full_name}";\n')
        rows = []
        for row in cls.owner or []:
            getter = cls.getter(row.name)
            setter = cls.setter(row.name) if row.access == "rw" else None
            read = self.owner_read(cls, row, getter, complete)
            write = self.owner_write(cls, row, setter, complete) if setter else None
            out.append(read)
            if write:
                out.append(write)
            key = f'"{row.key}"' if row.key else "nullptr"
            detail = f'"{row.detail}"' if row.detail else "nullptr"
            access = {"rw": "ReadWrite", "ro": "ReadOnly", "ignore": "SetIgnored"}[row.access]
            rows.append(f'    {{"{row.name}", {key}, Velk::Property::Kind::{row.value}, {detail}, '
                        f'Velk::Tarvic::Journal::Access::{access}, &Read{row.name}, '
                        f'{"&Write" + row.name if write else "nullptr"}}},')
        if rows:
            out.append("constexpr OwnProperty kProperties[] = {")
            out.extend(rows)
            out.append("};\n")
        out.append("}  // namespace\n")
        table = "kProperties" if rows else "{}"
        out.append(f"Velk::Korr::Tarvic_{cls.name}PropertyOwner::Tarvic_{cls.name}PropertyOwner(const char* className)")
        out.append(f'    : OwnPropertyOwner(className, "{cls.parent}", kSourceFile, {table})')
        out.append("{")
        out.append("}")
        return "\n".join(out) + "\n"

    def owner_target(self, cls: kt.AutomationClass, complete: bool) -> list[str]:
        t = self.target_type(cls)
        if complete:
            return [f"    auto* target = dynamic_cast<{t}*>(object);",
                    "    if (object != nullptr && target == nullptr)",
                    "        return Velk::Tarvic::Journal::kWrongObjectClass;"]
        return [f"    auto* target = reinterpret_cast<{t}*>(object);"]

    def owner_read(self, cls, row, getter, complete) -> str:
        a = getter.arguments[0]
        out = [f"int Read{row.name}(Velk::OM::Object* object, PropertyContent& content)", "{"]
        out += self.owner_target(cls, complete)
        out.append(f"    auto const* face = Velk::Korr::ClassInitializer::GetUnjournalled<Tarvic_{cls.name}_Interface>(kClassName);")
        field = {"String": "text", "Double": "number", "Logical": "logical", "Enum": "enumValue", "Tag": "tag",
                 "Subobject": "object"}[row.value]
        if a.kind == "ptr":
            value_type = self.pointer_type(a.klass)
            out.append(f"    {value_type}* value = nullptr;")
            out.append(f"    int code = face->{getter.function}(target, &value);")
            if row.value == "Tag":
                out.append("    content.tag = value != nullptr ? OM_ask_object_tag(value) : 0;")
            else:
                out.append("    content.object = value;")
            out.append("    return code;")
        else:
            out.append(f"    return face->{getter.function}(target, &content.{field});")
        out.append("}\n")
        return "\n".join(out)

    def owner_write(self, cls, row, setter, complete) -> str:
        a = setter.arguments[0]
        out = [f"int Write{row.name}(Velk::OM::Object* object, PropertyContent const& content)", "{"]
        out += self.owner_target(cls, complete)
        out.append(f"    auto const* face = Velk::Korr::ClassInitializer::GetJournalled<Tarvic_{cls.name}_Interface>(kClassName);")
        field = {"String": "text", "Double": "number", "Logical": "logical", "Enum": "enumValue", "Tag": "tag"}[row.value]
        if a.kind == "ptr":
            value_type = self.pointer_type(a.klass)
            out.append(f"    {value_type}* value = nullptr;")
            out.append("    if (content.tag != 0) {")
            out.append(f"        value = dynamic_cast<{value_type}*>(Velk::OM::TagToPointer(content.tag));")
            out.append("        if (value == nullptr)")
            out.append("            return Velk::Tarvic::Journal::kWrongObjectClass;")
            out.append("    }")
            out.append(f"    return face->{setter.function}(target, value);")
        else:
            out.append(f"    return face->{setter.function}(target, content.{field});")
        out.append("}\n")
        return "\n".join(out)

    # -- registrations

    def invokers(self) -> str:
        return _invokers(self)

    def registrations(self) -> str:
        t = self.tables
        out = [self.banner(f"{shown(t.root / 'modules.toml')} and the module tables"),
               "// Every static object the module makes when it is loaded, in start-up order: the localisation",
               "// registrant, then module by module, for each automation class its creator-method name, file",
               "// initialiser and class initialiser, then the module's property owners, then its object-manager",
               "// class registrations. Objects of one unit are constructed in the order they are defined and",
               "// destroyed in the reverse order when the library is unloaded.\n",
               '#include "tarvicmod/journal/ind/Tarvic_Registration.hpp"\n']
        for cls in t.classes():
            out.append(f'#include "tarvicmod/{cls.module}/ind/kr_tarvic_{cls.snake}_korr.hpp"')
            if cls.owner is not None:
                out.append(f'#include "tarvicmod/{cls.module}/ind/Tarvic_{cls.name}PropertyOwner.hpp"')
        out.append("")
        for module in t.modules:
            if module.registrations:
                out.append("namespace Velk::Tarvic {")
                out.extend(f"VELK_OM_SCHEMA_REGISTRANT({name});" for name in module.registrations)
                out.append("}  // namespace Velk::Tarvic")
        out.append("\nnamespace {\n")
        out.append("using namespace Velk::Tarvic::Registration;\n")
        out.append(f'LibraryName const s_library("{t.library}");\n')
        for module in t.modules:
            out.append(f"// {module.name}")
            if module.first == "mount point map":
                out.append("// The mount point builders' map is made empty by its first use and destroyed at unload.")
            for cls in module.classes:
                v = ident(cls.name)
                if cls.creator:
                    out.append(f'CreatorName const s_creator{v}("{t.factory}", "{cls.creator}");')
                out.append(f'Velk::Korr::FileInitializer const s_file{v}("{cls.full_name}", '
                           f"&Tarvic_{cls.name}_Journal::InitializeClass, &Tarvic_{cls.name}_Journal::DestroyClass);")
                if cls.has_members:
                    out.append(f'Velk::Korr::ClassInitializer const s_class{v}("{cls.full_name}", '
                               f"&Tarvic_{cls.name}_Journal::journalledImpl, &Tarvic_{cls.name}_Journal::unjournalledImpl);")
            for name in module.owners:
                cls = t.find(name)
                out.append(f'Velk::Korr::Tarvic_{name}PropertyOwner const s_owner{ident(name)}("{cls.full_name}");')
            for name in module.registrations:
                out.append(f"ClassRegistration const s_registration{name}("
                           f"&Velk::Tarvic::{name}SchemaRegistrant::CreateClassRegistrant);")
            out.append("")
        out.append("}  // namespace")
        return "\n".join(out) + "\n"


INVOKER_INPUTS = {
    "logical": ("bool", "false"), "double": ("double", "0.25"), "string": ("const char*", '"text"'),
    "pathname": ("const char*", '"/tmp/korr/path"'), "enum": ("int", "0"), "tag": ("Velk::tag_t", "0"),
}


def _invoker(gen: "Generator", entry: kt.Entry) -> list[str]:
    """One entry of the invoker table: calls the entry point (journalled) or the unjournalled interface's
    operation with the fixture's target and plain arguments, and frees what it gets."""
    cls = entry.cls
    complete = gen.complete(cls)
    lines = [f'    {{"{entry.c_entry}", [](AutomationTargets const& targets, bool journalled) -> int {{']
    args = []
    frees = []
    if entry.target == "ptr":
        t = gen.target_type(cls)
        if complete:
            lines.append(f'        auto* target = dynamic_cast<{t}*>(targets.Object("{cls.full_name}"));')
        else:
            lines.append(f"        {t}* target = nullptr;")
        args.append("target")
    elif entry.target == "tag":
        lines.append(f'        Velk::tag_t target = TagOf(targets.Object("{cls.full_name}"));')
        args.append("target")
    for a in entry.arguments:
        n = "a_" + a.name
        if a.direction == "in":
            if a.kind in INVOKER_INPUTS:
                ctype, value = INVOKER_INPUTS[a.kind]
                lines.append(f"        {ctype} {n} = {value};")
                args.append(n)
            elif a.kind == "ptr":
                lines.append(f"        {gen.pointer_type(a.klass)}* {n} = nullptr;")
                args.append(n)
            elif a.kind == "struct":
                lines.append(f"        {gen.struct_type(a.klass)} {n}{{}};")
                args.append("&" + n)
            elif a.kind == "double_array":
                lines.append(f"        double {n}[1] = {{1.0}};")
                args.extend(["1", n])
        else:
            if a.kind in ("logical", "double", "enum", "tag"):
                ctype = {"logical": "bool", "double": "double", "enum": "int", "tag": "Velk::tag_t"}[a.kind]
                lines.append(f"        {ctype} {n}{{}};")
                args.append("&" + n)
            elif a.kind in ("string", "utf8"):
                lines.append(f"        char* {n} = nullptr;")
                args.append("&" + n)
                frees.append(f"        SM_free({n});")
            elif a.kind == "ptr":
                lines.append(f"        {gen.pointer_type(a.klass)}* {n} = nullptr;")
                args.append("&" + n)
            else:
                element = {"double_array": "double", "tag_array": "Velk::tag_t", "string_array": "char*",
                           "ptr_array": f"{gen.pointer_type(a.klass) if a.klass else ''}*"}[a.kind]
                lines.append(f"        int {n}Count = 0;")
                lines.append(f"        {element}* {n} = nullptr;")
                args.extend([f"&{n}Count", "&" + n])
                if a.kind == "string_array":
                    frees.append(f"        for (int i = 0; {n} != nullptr && i < {n}Count; ++i)")
                    frees.append(f"            SM_free({n}[i]);")
                frees.append(f"        SM_free({n});")
    call_args = ", ".join(args)
    lines.append("        int code = 0;")
    lines.append("        if (journalled) {")
    lines.append(f"            code = {entry.c_entry}({call_args});")
    lines.append("        } else {")
    lines.append("            try {")
    lines.append(f"                code = Velk::Korr::ClassInitializer::GetUnjournalled<Tarvic_{cls.name}_Interface>("
                 f'"{cls.full_name}")->{entry.function}({call_args});')
    lines.append("            } catch (Velk::Error::Exception const& error) {")
    lines.append("                code = error.askCode();")
    lines.append("            }")
    lines.append("        }")
    lines.extend(frees)
    lines.append("        return code;")
    lines.append("    }},")
    return lines


def _invokers(gen: "Generator") -> str:
    t = gen.tables
    out = [gen.banner(f"{shown(t.root / 'modules.toml')} and the module tables"),
           "// For the tests of the automation layer: one invoker per entry point, in table order.\n",
           '#include "journallayer/AutomationInvokers.hpp"\n']
    headers = set()
    for cls in t.classes():
        out.append(f'#include "tarvicmod/{cls.module}/ind/kr_tarvic_{cls.snake}_korr.hpp"')
        headers.update(gen.includes(cls))
    out.extend(f'#include "{h}"' for h in sorted(headers))
    out += ['#include "om/Velk_ObjectManager.hpp"', '#include "part/Velk_Part.hpp"', '#include "system/Velk_Error.hpp"',
            '#include "system/Velk_Memory.hpp"', '#include "update/Velk_Builder.hpp"\n',
            "namespace {\n", "using Velk::Test::AutomationTargets;\n",
            "Velk::tag_t TagOf(Velk::OM::Object* object)", "{",
            "    return object != nullptr ? OM_ask_object_tag(object) : 0;", "}\n",
            "Velk::Test::AutomationInvoker const kInvokers[] = {"]
    for entry in t.entries():
        out.extend(_invoker(gen, entry))
    out += ["};\n", "}  // namespace\n",
            "std::span<Velk::Test::AutomationInvoker const> Velk::Test::AutomationInvokers()", "{",
            "    return kInvokers;", "}"]
    return "\n".join(out) + "\n"


def write_outputs(outputs: dict[str, str], out: Path, touch: bool) -> None:
    """Writes the files whose text changed; with touch, marks the unchanged ones as new as well (the build
    then sees every output up to date with the tables)."""
    for relative, text in outputs.items():
        path = out / relative
        if path.exists() and path.read_text() == text:
            if touch:
                path.touch()
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def manifest(tables: kt.Tables) -> dict:
    entries = []
    for e in tables.entries():
        entries.append({
            "class": e.cls.full_name, "kind": e.kind, "member": e.member, "function": e.function,
            "c_entry": e.c_entry, "javascript": e.javascript, "attr": 1 if e.attr1 else 0, "target": e.target,
            "body": e.body.form,
            "args": [{"dir": a.direction, "kind": a.kind, "name": a.name, "class": a.klass, "nonnull": a.nonnull,
                      "template": a.template} for a in e.arguments],
        })
    classes = [{"name": c.full_name, "parent": c.parent, "hash": c.hash, "members": c.has_members,
                "builder": c.builder, "owner": c.owner is not None} for c in tables.classes()]
    return {"classes": classes, "entries": entries, "creators": tables.creators(),
            "owners": [[c.full_name, c.parent] for c in tables.owner_classes()],
            "registrations": tables.registrations(), "library": tables.library, "factory": tables.factory}


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tables", required=True, type=Path, help="the drv/tarvicmod folder")
    parser.add_argument("--src", type=Path, help="the module's src folder (to find class headers)")
    parser.add_argument("--out", type=Path, help="where to generate (the build tree's drv folder)")
    parser.add_argument("--list-outputs", action="store_true")
    parser.add_argument("--list-hand", action="store_true")
    parser.add_argument("--manifest", type=Path)
    parser.add_argument("--touch", action="store_true", help="mark unchanged outputs as new")
    args = parser.parse_args(argv)
    try:
        tables = kt.read(args.tables)
        generator = Generator(tables, args.src)
        outputs = generator.generate()
    except kt.TableError as error:
        print(f"korrgen: {error}", file=sys.stderr)
        return 1
    if args.list_outputs:
        for relative in outputs:
            print(relative)
    if args.list_hand:
        for e in tables.entries():
            if e.body.form == "hand":
                print(f"{e.cls.name}JournalImpl::{e.function}")
    if args.manifest:
        args.manifest.parent.mkdir(parents=True, exist_ok=True)
        text = json.dumps(manifest(tables), indent=1) + "\n"
        if not args.manifest.exists() or args.manifest.read_text() != text:
            args.manifest.write_text(text)
        elif args.touch:
            args.manifest.touch()
    if args.out:
        write_outputs(outputs, args.out, args.touch)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
