"""Reading and checking the automation tables of drv/tarvicmod.

The tables describe every automation class of the module once: its parent, interface hash, C name,
builder flag and defaults, class-initialisation look-ups, enums, members (kind, slot order, target
form, method attribute, javascript name, journal arguments, body form), owner rows and print rows, and
per module the start-up order of its registrations. This module reads them into plain objects, derives
the names that follow from rules (C names, javascript names, owner keys, C entry names, source paths)
and checks the tables against their totals and against every value spelled out in modules.toml.

Member rows are one line each, in slot order:

    Name | kind [modifiers] | journal arguments | body

kind: get, set, getset (getter slot before setter slot), setget (setter slot first) or method.
modifiers: attr1 (method attribute 1), bytag (the target is the builder's tag), js=Name (a method's
javascript name), form=N (the X1/X2 form of an overloaded member).

Journal arguments of a property: "KIND [CLASS] name [template]" for both accessors, or
"get: KIND [CLASS] name; set: KIND [CLASS] name". Of a method: "none" or a comma-separated list of
"DIR KIND [CLASS] name [nonnull] [template]" with DIR in, result or out. CLASS is given for the kinds
enum, tag, ptr, struct, ptr_array and tag_array.

Body: "hand" (written by hand in src/), or for each accessor ("get: ...; set: ..." or one form for
both): "plain m_member [via Getter/Setter]", "string m_member|Getter [via Getter/Setter]",
"range m_member [via Getter/Setter]", "builder Method", or for a method
"tagtarget Owner::Method Class [result]".
"""

from __future__ import annotations

import re
import tomllib
from dataclasses import dataclass, field
from pathlib import Path

KINDS = {
    "logical", "double", "string", "pathname", "utf8", "enum", "tag", "ptr", "struct", "double_array",
    "ptr_array", "tag_array", "string_array",
}
CLASSED_KINDS = {"enum", "tag", "ptr", "struct", "ptr_array", "tag_array"}
# The twelve builders of the motion family have no "TARVIC_" in their C names.
MOTION_FAMILY = {
    "MotionBuilder", "DrivenCamBuilder", "LinearCamBuilder", "LinearCamListBuilder", "RotaryCamBuilder",
    "RotaryCamListBuilder", "HydraulicLifterBuilder", "HydraulicLifterListBuilder", "CushionControlBuilder",
    "UserMotionBuilder", "UserMotionListBuilder", "MotionCurvesBuilder",
}
PREFIX = "VornOpen.Tarvic."


class TableError(Exception):
    pass


@dataclass
class Argument:
    direction: str  # in, result, out
    kind: str
    klass: str | None
    name: str
    nonnull: bool = False
    template: bool = False


@dataclass
class Body:
    form: str  # hand, plain, string, range, builder, tagtarget
    member: str | None = None  # m_member, or the getter of a string getter
    getter: str | None = None
    setter: str | None = None
    method: str | None = None  # builder member, or Owner::Method of a tag-target call
    target_class: str | None = None
    result_is_code: bool = False


@dataclass
class Entry:
    """One slot of the interface: a getter, a setter or a method."""
    cls: "AutomationClass"
    member: str  # property or method name
    kind: str  # get, set, method
    arguments: list[Argument]
    body: Body
    attr1: bool = False
    bytag: bool = False
    javascript: str | None = None
    form: int | None = None

    @property
    def function(self) -> str:
        """The name of the wrapper, body and interface operation."""
        if self.kind == "get":
            return "Get" + self.member
        if self.kind == "set":
            return "Set" + self.member
        if self.form is not None:
            return f"{self.member}{self.form}"
        return self.member

    @property
    def replay(self) -> str:
        return "Replay" + self.function

    @property
    def c_entry(self) -> str:
        cls = self.cls
        if self.kind in ("get", "set"):
            part = f"{self.kind}_{self.member}"
        elif cls.name == "ApplicationManager" and self.member.startswith("Create"):
            part = snake(self.member)
        else:
            part = self.member
        x = f"X{self.form}" if self.form is not None else "X"
        return f"{x}KR_{cls.cname}_{part}"

    @property
    def target(self) -> str:
        if self.cls.target == "implicit":
            return "implicit"
        return "tag" if self.bytag else "ptr"


@dataclass
class OwnerRow:
    name: str
    key: str | None
    value: str  # String, Double, Logical, Enum, Tag, Subobject
    detail: str | None  # enum member list, subobject class
    access: str  # rw, ro, ignore


@dataclass
class PrintRow:
    getter: str
    kind: str  # string, double, logical, enum, object, method
    detail: list[str]
    name: str


@dataclass
class Enum:
    name: str
    members: list[tuple[str, int]]
    ctype: str | None = None


@dataclass
class AutomationClass:
    name: str
    module: str
    parent: str
    hash: int | None = None
    cname: str | None = None
    object: str | None = None
    builder: bool = False
    creator: str | None = None
    defaults: list[tuple[str, str]] = field(default_factory=list)
    lookups: list[str] = field(default_factory=list)
    enums: list[Enum] = field(default_factory=list)
    entries: list[Entry] = field(default_factory=list)
    owner: list[OwnerRow] | None = None  # None: the class has no property owner
    accessors: list[str] | None = None  # as spelled out; None: derived only
    prints: list[PrintRow] = field(default_factory=list)
    print_end: str = "tag"
    target: str = "ptr"
    create_third_argument: bool = False
    # The bodies answer a null target themselves (the class's description says what they answer); for
    # every other class the wrapper refuses a null target with severe error 68 before the body runs.
    null_target: bool = False

    @property
    def full_name(self) -> str:
        return PREFIX + self.name

    @property
    def snake(self) -> str:
        return snake(self.name)

    @property
    def has_members(self) -> bool:
        return bool(self.entries)

    @property
    def source_file(self) -> str:
        return f"drv/tarvicmod/{self.module}/ind/kr_tarvic_{self.snake}_korr"

    @property
    def owner_source_file(self) -> str:
        return f"drv/tarvicmod/{self.module}/ind/Tarvic_{self.name}PropertyOwner"

    def properties(self) -> list[str]:
        """Property names in slot order (first slot of each)."""
        seen: list[str] = []
        for entry in self.entries:
            if entry.kind in ("get", "set") and entry.member not in seen:
                seen.append(entry.member)
        return seen

    def getter(self, prop: str) -> Entry | None:
        for entry in self.entries:
            if entry.kind == "get" and entry.member == prop:
                return entry
        return None

    def setter(self, prop: str) -> Entry | None:
        for entry in self.entries:
            if entry.kind == "set" and entry.member == prop:
                return entry
        return None


@dataclass
class Module:
    name: str
    classes: list[AutomationClass]
    owners: list[str]
    registrations: list[str]
    first: str | None = None


@dataclass
class Tables:
    library: str
    factory: str
    modules: list[Module]
    totals: dict
    creator_order: list[str]
    pointer_types: dict
    spelled_out: dict
    sources: list[Path]
    root: Path
    # Whether a hand-written body not yet written gets a placeholder (else its absence fails the link).
    placeholders: bool = True

    def classes(self) -> list[AutomationClass]:
        return [c for m in self.modules for c in m.classes]

    def entries(self) -> list[Entry]:
        return [e for c in self.classes() for e in c.entries]

    def find(self, name: str) -> AutomationClass | None:
        for c in self.classes():
            if c.name == name or c.full_name == name:
                return c
        return None

    def creators(self) -> list[str]:
        return [c.creator for c in self.classes() if c.creator]

    def owner_classes(self) -> list[AutomationClass]:
        return [self.find(name) for m in self.modules for name in m.owners]

    def registrations(self) -> list[str]:
        return [r for m in self.modules for r in m.registrations]


def snake(name: str) -> str:
    """Lower-case snake form, split before each capital: SetPressModelBuilder -> set_press_model_builder."""
    return re.sub(r"(?<!^)(?=[A-Z])", "_", name).lower()


def derived_cname(name: str) -> str:
    if name == "ApplicationManager":
        return "TARVIC_APPLICATIONMANAGER"
    upper = snake(name).upper()
    return upper if name in MOTION_FAMILY else "TARVIC_" + upper


def derived_javascript(kind: str, prop: str) -> str | None:
    """Get/Set, the first letter and the rest in lower case; declared only when the name has an inner capital."""
    if not re.search(r"[A-Z]", prop[1:]):
        return None
    return ("Get" if kind == "get" else "Set") + prop[0] + prop[1:].lower()


def derived_key(prop: str) -> str | None:
    """The owner key: the words of a camel-case name joined by underscores, none for one word."""
    key = snake(prop)
    return key if "_" in key else None


def _split(text: str, sep: str) -> list[str]:
    return [part.strip() for part in text.split(sep)]


def _parse_argument(text: str, direction: str | None, where: str) -> Argument:
    words = text.split()
    if direction is None:
        if not words or words[0] not in ("in", "result", "out"):
            raise TableError(f"{where}: argument '{text}' has no direction")
        direction, words = words[0], words[1:]
    if not words or words[0] not in KINDS:
        raise TableError(f"{where}: unknown argument kind in '{text}'")
    kind, words = words[0], words[1:]
    klass = None
    if kind in CLASSED_KINDS:
        if not words:
            raise TableError(f"{where}: '{text}' lacks its class")
        klass, words = words[0], words[1:]
    if not words:
        raise TableError(f"{where}: '{text}' lacks its journal name")
    name, flags = words[0], words[1:]
    unknown = set(flags) - {"nonnull", "template"}
    if unknown:
        raise TableError(f"{where}: unknown flags {sorted(unknown)}")
    if direction == "in" and kind in ("utf8", "ptr_array", "tag_array", "string_array"):
        raise TableError(f"{where}: {kind} cannot be an input")
    if direction != "in" and kind in ("pathname", "struct"):
        raise TableError(f"{where}: {kind} can only be an input")
    return Argument(direction, kind, klass, name, "nonnull" in flags, "template" in flags)


def _parse_body(text: str, where: str) -> Body:
    words = text.split()
    if not words:
        raise TableError(f"{where}: empty body")
    form = words[0]
    if form == "hand":
        return Body("hand")
    if form in ("plain", "string", "range"):
        if len(words) not in (2, 4) or (len(words) == 4 and words[2] != "via"):
            raise TableError(f"{where}: body '{text}'")
        body = Body(form, member=words[1])
        if len(words) == 4:
            accessors = words[3].split("/")
            body.getter = accessors[0] or None
            body.setter = accessors[1] if len(accessors) > 1 else None
        return body
    if form == "builder" and len(words) == 2:
        return Body("builder", method=words[1])
    if form == "tagtarget" and len(words) in (3, 4):
        if len(words) == 4 and words[3] != "result":
            raise TableError(f"{where}: body '{text}'")
        return Body("tagtarget", method=words[1], target_class=words[2], result_is_code=len(words) == 4)
    raise TableError(f"{where}: unknown body '{text}'")


def _accessor_name(body: Body, kind: str) -> str:
    """The C++ accessor a standard body calls: given by 'via', else derived from the member name."""
    if kind == "get" and body.getter:
        return body.getter
    if kind == "set" and body.setter:
        return body.setter
    member = body.member or ""
    if not member.startswith("m_"):
        return member  # a getter named directly
    stem = member[2].upper() + member[3:]
    return ("Get" if kind == "get" else "Set") + stem


def _per_accessor(text: str, accessors: list[str]) -> dict[str, str]:
    """A property's cell: "get: ...; set: ..." gives each accessor its own text, anything else is both's."""
    if not (text.startswith("get:") or text.startswith("set:")):
        return {a: text for a in accessors}
    result = {}
    for part in _split(text, ";"):
        which, _, rest = part.partition(":")
        result[which.strip()] = rest.strip()
    return result


def _parse_member(cls: AutomationClass, line: str) -> list[Entry]:
    where = f"{cls.name}: '{line}'"
    cells = _split(line, "|")
    if len(cells) != 4:
        raise TableError(f"{where}: a member row has four cells")
    name, kind_text, journal, body_text = cells
    kind_words = kind_text.split()
    kind, modifiers = kind_words[0], kind_words[1:]
    if kind not in ("get", "set", "getset", "setget", "method"):
        raise TableError(f"{where}: unknown kind {kind}")
    attr1 = "attr1" in modifiers
    bytag = "bytag" in modifiers
    javascript = None
    form = None
    for modifier in modifiers:
        if modifier.startswith("js="):
            javascript = modifier[3:]
        elif modifier.startswith("form="):
            form = int(modifier[5:])
        elif modifier not in ("attr1", "bytag"):
            raise TableError(f"{where}: unknown modifier {modifier}")

    if kind == "method":
        arguments = [] if journal == "none" else [_parse_argument(a, None, where) for a in _split(journal, ",")]
        body = _parse_body(body_text, where)
        if body.form not in ("hand", "tagtarget"):
            raise TableError(f"{where}: a method body is hand or tagtarget")
        return [Entry(cls, name, "method", arguments, body, attr1, bytag, javascript, form)]

    # A property: one entry per accessor, in slot order.
    accessors = {"get": ["get"], "set": ["set"], "getset": ["get", "set"], "setget": ["set", "get"]}[kind]
    journal_by = _per_accessor(journal, accessors)
    body_by = _per_accessor(body_text, accessors)
    entries = []
    for accessor in accessors:
        if accessor not in journal_by or accessor not in body_by:
            raise TableError(f"{where}: no journal argument or body for the {accessor}ter")
        argument = _parse_argument(journal_by[accessor], "result" if accessor == "get" else "in", where)
        body = _parse_body(body_by[accessor], where)
        if body.form == "tagtarget":
            raise TableError(f"{where}: a property has no tag-target body")
        if accessor == "get" and body.form in ("range", "builder"):
            raise TableError(f"{where}: a getter cannot be a {body.form} body")
        if body.form in ("plain", "string", "range"):
            resolved = Body(body.form, member=body.member)
            resolved.getter = _accessor_name(body, "get")
            resolved.setter = _accessor_name(body, "set")
            body = resolved
        entries.append(Entry(cls, name, accessor, [argument], body, attr1, bytag, None, form))
    return entries


def _parse_owner(cls: AutomationClass, line: str) -> OwnerRow:
    where = f"{cls.name} owner: '{line}'"
    cells = _split(line, "|")
    if len(cells) != 4:
        raise TableError(f"{where}: an owner row has four cells")
    name, key, value, access = cells
    value_words = value.split(None, 1)
    if value_words[0] not in ("String", "Double", "Logical", "Enum", "Tag", "Subobject"):
        raise TableError(f"{where}: unknown value kind")
    if access not in ("rw", "ro", "ignore"):
        raise TableError(f"{where}: unknown access")
    detail = value_words[1] if len(value_words) > 1 else None
    if value_words[0] in ("Enum", "Subobject") and not detail:
        raise TableError(f"{where}: {value_words[0]} needs its member list or class")
    return OwnerRow(name, None if key == "-" else key, value_words[0], detail, access)


def _parse_print(cls: AutomationClass, line: str) -> PrintRow:
    where = f"{cls.name} print: '{line}'"
    cells = _split(line, "|")
    if len(cells) != 3:
        raise TableError(f"{where}: a print row has three cells")
    getter, kind, name = cells
    words = kind.split()
    if words[0] not in ("string", "double", "logical", "enum", "object", "method"):
        raise TableError(f"{where}: unknown print kind")
    return PrintRow(getter, words[0], words[1:], name)


def _read_class(module: str, data: dict) -> AutomationClass:
    cls = AutomationClass(name=data["name"], module=module, parent=data["parent"])
    cls.hash = data.get("hash")
    cls.cname = data.get("cname")
    cls.object = data.get("object")
    cls.builder = data.get("builder", False)
    cls.creator = data.get("creator")
    cls.defaults = [tuple(d) for d in data.get("defaults", [])]
    cls.lookups = list(data.get("lookups", []))
    cls.target = data.get("target", "ptr")
    cls.create_third_argument = data.get("create_third_argument", False)
    cls.null_target = data.get("null_target", False)
    cls.print_end = data.get("print_end", "tag")
    cls.enums = [Enum(e["name"], [tuple(m) for m in e["members"]], e.get("ctype")) for e in data.get("enum", [])]
    for line in data.get("members", []):
        cls.entries.extend(_parse_member(cls, line))
    owner = data.get("owner", [])
    cls.owner = None if owner == "none" else [_parse_owner(cls, line) for line in owner]
    cls.accessors = data.get("accessors")
    cls.prints = [_parse_print(cls, line) for line in data.get("prints", [])]
    known = set(data) - {
        "name", "parent", "hash", "cname", "object", "builder", "creator", "defaults", "lookups", "target",
        "create_third_argument", "null_target", "print_end", "enum", "members", "owner", "accessors", "prints",
    }
    if known:
        raise TableError(f"{cls.name}: unknown keys {sorted(known)}")
    return cls


def read(root: Path) -> Tables:
    """Reads drv/tarvicmod/modules.toml and every module table under root (the drv/tarvicmod folder)."""
    top_path = root / "modules.toml"
    with open(top_path, "rb") as f:
        top = tomllib.load(f)
    sources = [top_path]
    modules = []
    for name in top["modules"]:
        path = root / name / "ind" / f"{name}.toml"
        sources.append(path)
        with open(path, "rb") as f:
            data = tomllib.load(f)
        if data.get("module") != name:
            raise TableError(f"{path}: module is '{data.get('module')}', expected '{name}'")
        classes = [_read_class(name, c) for c in data.get("class", [])]
        modules.append(Module(name, classes, list(data.get("owners", [])), list(data.get("registrations", [])),
                              data.get("first")))
    tables = Tables(top["library"], top["factory"], modules, top["totals"], top["creator_order"],
                    top.get("pointer_types", {}), top.get("spelled_out", {}), sources, root,
                    top.get("placeholders", True))
    check(tables)
    return tables


def derived_accessors(cls: AutomationClass) -> list[str]:
    """The accessor declarations of the class initialisation: one per object-valued property with a
    getter, in alphabetical order; 'Name tag', 'Name ptr' or 'Name ptr sub' (sub-object flag true for
    selection lists, builder lists and expressions)."""
    result = []
    for prop in sorted(cls.properties()):
        getter = cls.getter(prop)
        if getter is None:
            continue
        argument = getter.arguments[0]
        if argument.kind == "tag":
            result.append(f"{prop} tag")
        elif argument.kind == "ptr":
            sub = argument.template or argument.klass == "VornOpen.Expression"
            result.append(f"{prop} ptr sub" if sub else f"{prop} ptr")
    return result


def check(tables: Tables) -> None:
    """Checks the tables against their totals, their own consistency and every spelled-out value."""
    problems: list[str] = []
    classes = tables.classes()
    totals = tables.totals

    def expect(what: str, actual, wanted) -> None:
        if actual != wanted:
            problems.append(f"{what}: {actual}, expected {wanted}")

    expect("automation classes", len(classes), totals["classes"])
    expect("classes with members", sum(1 for c in classes if c.has_members), totals["classes_with_members"])
    expect("entry points", len(tables.entries()), totals["entries"])
    expect("property owners", len(tables.owner_classes()), totals["owners"])
    expect("builder initialisations", sum(1 for c in classes if c.builder), totals["builder_initialisations"])
    expect("creator names", len(tables.creators()), totals["creators"])
    expect("creator order", tables.creators(), tables.creator_order)
    expect("class registrations", len(tables.registrations()), totals["registrations"])

    names = [c.name for c in classes]
    if len(set(names)) != len(names):
        problems.append("an automation class is described twice")
    registrations = tables.registrations()
    if len(set(registrations)) != len(registrations):
        problems.append("a class registration is listed twice")
    hashes = [c.hash for c in classes if c.hash is not None]
    if len(set(hashes)) != len(hashes):
        problems.append("two classes share an interface hash")
    cnames = [c.cname for c in classes if c.cname]
    if len(set(cnames)) != len(cnames):
        problems.append("two classes share a C name")
    entries = [e.c_entry for e in tables.entries()]
    if len(set(entries)) != len(entries):
        problems.append("two entry points share a C name")

    for module in tables.modules:
        for owner in module.owners:
            cls = tables.find(owner)
            if cls is None or cls.module != module.name:
                problems.append(f"owner {owner} is not a class of module {module.name}")
            elif cls.owner is None:
                problems.append(f"owner {owner} listed for a class without a property owner")
        owned = {c.name for c in module.classes if c.owner is not None}
        if owned != set(module.owners):
            problems.append(f"module {module.name}: owners {sorted(module.owners)} != classes {sorted(owned)}")

    for cls in classes:
        where = cls.name
        if cls.has_members:
            if cls.hash is None or cls.cname is None:
                problems.append(f"{where}: a class with members needs a hash and a C name")
            elif cls.cname != derived_cname(cls.name):
                problems.append(f"{where}: C name {cls.cname}, derived {derived_cname(cls.name)}")
            if cls.target != "implicit" and not cls.object:
                problems.append(f"{where}: no object class")
        elif cls.hash is not None or cls.cname is not None:
            problems.append(f"{where}: a class without members has no hash and no C name")
        if cls.parent.startswith(PREFIX) and tables.find(cls.parent) is None:
            problems.append(f"{where}: parent {cls.parent} is not described")
        for entry in cls.entries:
            if entry.kind == "method" and entry.javascript is None:
                continue
            if entry.kind in ("get", "set") and entry.javascript is None:
                entry.javascript = derived_javascript(entry.kind, entry.member)
            if entry.bytag and entry.body.form not in ("tagtarget", "hand"):
                problems.append(f"{where}.{entry.member}: a tag target needs a tag-target body")
            for argument in entry.arguments:
                if argument.template and not any(
                        lookup.split()[:2] == ["template", argument.klass] for lookup in cls.lookups):
                    problems.append(f"{where}.{entry.member}: template {argument.klass} is not looked up")
        # Owner rows: getter-bearing own properties without method attribute 1, with their derived keys.
        for row in cls.owner or []:
            getter = cls.getter(row.name)
            if getter is None:
                problems.append(f"{where} owner: {row.name} has no getter")
                continue
            if getter.attr1:
                problems.append(f"{where} owner: {row.name} carries method attribute 1")
            if row.key != derived_key(row.name):
                problems.append(f"{where} owner: key {row.key} of {row.name}, derived {derived_key(row.name)}")
            setter = cls.setter(row.name)
            if row.access == "rw" and setter is None:
                problems.append(f"{where} owner: {row.name} is writable but has no setter")
            if row.access == "ro" and setter is not None:
                problems.append(f"{where} owner: {row.name} is read only but has a setter")
        listed = {row.name for row in cls.owner or []}
        for prop in cls.properties():
            getter = cls.getter(prop)
            if getter is not None and not getter.attr1 and prop not in listed and cls.owner is not None:
                problems.append(f"{where} owner: property {prop} has no owner row")
        if cls.accessors is not None and cls.accessors != derived_accessors(cls):
            problems.append(f"{where}: accessors {cls.accessors}, derived {derived_accessors(cls)}")
        for row in cls.prints:
            prop = row.getter[3:]
            if not row.getter.startswith("Get") or cls.getter(prop) is None:
                problems.append(f"{where} print: {row.getter} is not a getter of the class")
        enum_names = {e.name for e in cls.enums}
        for lookup in cls.lookups:
            words = lookup.split()
            if words[0] not in ("class", "template", "enum", "struct", "file"):
                problems.append(f"{where}: unknown look-up '{lookup}'")
            if words[0] == "enum" and words[1] not in enum_names:
                problems.append(f"{where}: enum {words[1]} has no members")
            if words[0] == "template" and len(words) != 4:
                problems.append(f"{where}: template look-up '{lookup}' needs name, template and element")
        if cls.parent != "VornOpen.Object" and f"class {cls.parent}" not in cls.lookups:
            problems.append(f"{where}: the parent {cls.parent} is not looked up")

    spelled = tables.spelled_out
    all_entries = set(entries)
    for name in spelled.get("c_entries", []):
        if name not in all_entries:
            problems.append(f"entry point {name} is not generated")
    for name, cname in spelled.get("c_names", []):
        if derived_cname(name) != cname:
            problems.append(f"C name of {name}: derived {derived_cname(name)}, spelled {cname}")
    for prop, kind, js in spelled.get("javascript", []):
        if (derived_javascript(kind, prop) or "") != js:
            problems.append(f"javascript name of {kind} {prop}: derived {derived_javascript(kind, prop)}, spelled {js}")
    for prop, key in spelled.get("owner_keys", []):
        if (derived_key(prop) or "") != key:
            problems.append(f"owner key of {prop}: derived {derived_key(prop)}, spelled {key}")
    for name, path in spelled.get("source_files", []):
        cls = tables.find(name)
        if cls is None or cls.source_file != path:
            problems.append(f"source file of {name}: {cls.source_file if cls else None}, spelled {path}")
    enum_types = {enum_ctype(c, e) for c in classes for e in c.enums}
    for name in spelled.get("enum_types", []):
        if name not in enum_types:
            problems.append(f"enum type {name} is not generated")

    if problems:
        raise TableError("the automation tables do not check:\n  " + "\n  ".join(problems))


def enum_ctype(cls: AutomationClass, enum: Enum) -> str:
    """The C enum type: KR_, the class's C name and the enum's short name (unless the table spells it)."""
    return enum.ctype or f"KR_{cls.cname}_{enum.name.rsplit('.', 1)[1]}"
