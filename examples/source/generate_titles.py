#!/usr/bin/env python3
# How titles.csv becomes the four files: row n under the header is NAME record n (key, name).
# KENNUNG, VALOREN and BRS get their records in row order: a row adds (key, cell) to a table
# when the cell is not empty and the table has no record with that key and text yet. So an
# empty cell means "no record for this row", two rows sharing a key and a cell share one record,
# and a later row with the same key but another text adds a second record that the first shadows.
"""Writes titles.csv, the example list of fictitious Swiss and German securities.

The CSV is the committed source of the example data; this script only made it
and makes it again byte for byte (fixed seed, standard library only):

    python3 generate_titles.py > titles.csv

On stderr it reports where the deliberate special cases sit and how many of
the first 1360 titles get a printed line.
"""

import random
import sys

SEED = 1987
ROWS = 1500
SCAN_LIMIT = 1360
CAPACITY = {"identifier": 4, "name": 40, "valor": 6, "exchange": 40}

SWISS_COMPANIES = [
    "Schweizer Rück", "Winterthur Vers.", "Zürich Versicherung", "Schweiz. Bankgesellschaft",
    "Schweiz. Kreditanstalt", "Ciba-Geigy", "Sandoz", "Roche Holding", "Holderbank",
    "Brown Boveri", "Alusuisse", "Landis & Gyr", "Jelmoli", "Swissair",
    "Rentenanstalt", "Helvetia Vers.", "Georg Fischer", "Oerlikon-Bührle", "Hero",
    "Lindt & Sprüngli", "Feldschlösschen", "Mövenpick", "Hürlimann", "Schindler", "Rieter",
    "Forbo", "Ems-Chemie", "Bobst", "Kuoni", "Adia", "Globus", "Elektrowatt",
    "Motor-Columbus", "Banque Cantonale Vaudoise", "Crédit Foncier Vaudois",
    "Banque de Dépôts", "Compagnie Financière Genève", "Société Industrielle Lémanique",
    "Genève-Assurances", "Vaudoise Assurances", "Pâtisserie Fribourgeoise",
    "Câbleries de Cossonay", "Usines Métallurgiques Vallorbe", "Brasserie du Cardinal",
    "Banca della Svizzera Italiana", "Bündner Kraftwerke", "Rhätische Elektrizität",
    "Berner Oberland-Bahnen", "Jungfraubahn Holding", "Säntis-Schwebebahn",
    "Gotthard-Werke", "Zuger Metallwaren", "Thurgauer Mühlen", "Glarner Textil",
    "Emmentaler Käserei", "Appenzeller Bahnen", "Zürichsee-Schiffahrt", "Basler Chemie",
    "Solothurner Uhrenwerke", "Neuenburger Präzision", "Uhrenfabrik Grenchen",
    "Schaffhauser Gießerei", "Walliser Elektrizität", "Aargauer Hypothekarbank",
    "St. Galler Stickerei", "Luzerner Brauerei", "Bieler Uhren-Holding",
]
SWISS_CLASSES = ["N", "Inh", "PS", "GS", "N", "Inh", "N"]

GERMAN_COMPANIES = [
    "Dresdner Bank", "Commerzbank", "Allianz Holding",
    "Siemens", "Daimler-Benz", "BASF", "Bayer", "Hoechst", "Volkswagen", "BMW", "Thyssen",
    "Mannesmann", "RWE", "VEBA", "Lufthansa", "Karstadt", "Kaufhof", "Linde", "MAN",
    "Preussag", "Degussa", "Bayer. Vereinsbank", "Bayer. Hypo- und Wechsel-Bank",
    "Beiersdorf", "Henkel", "Continental", "Löwenbräu", "Südzucker", "Heidelberger Zement",
    "Schering", "Porsche", "Düsseldorfer Hypothekenbank", "Fränkisches Überlandwerk",
    "Kölnische Rück", "Württembergische Metallwaren", "Hamburger Hochbahn", "Bremer Vulkan",
    "Bayerische Motorenwerke", "Hannoversche Papierfabriken", "Pfälzische Mühlenwerke",
    "Schwäbische Zellstoff", "Nürnberger Versicherung", "Stuttgarter Hofbräu",
    "Dortmunder Actien-Brauerei", "Königsbacher Brauerei", "Gerresheimer Glas",
    "Rheinische Hypothekenbank", "Badenwerk", "Energie-Versorgung Schwaben",
    "Württembergische Feuerversicherung", "Mönchengladbacher Rück", "Harpener",
    "Klöckner-Werke", "Hüls", "Dürkopp Adler", "Berliner Kindl Brauerei", "Großkraftwerk Franken",
]
GERMAN_CLASSES = ["Nam", "Inh", "Vz", "St", "vNa", "Inh", "St"]

SWISS_ISSUERS = [
    "Eidgenossenschaft", "Kanton Zürich", "Kanton Bern", "Kanton Genf", "Kanton Waadt",
    "Kanton Basel-Stadt", "Kanton Graubünden", "Stadt Zürich", "Stadt Bern", "Stadt Lausanne",
    "Pfandbriefbank", "Pfandbriefzentrale", "SBB", "Kraftwerke Hinterrhein",
    "Zürcher Kantonalbank", "Berner Kantonalbank", "Kraftwerk Göschenen", "Grande Dixence",
    "Crédit Foncier Vaudois", "Emissionszentrale Gemeinden",
]
GERMAN_ISSUERS = [
    "Bundesrepublik Deutschland", "Deutsche Bundesbahn", "Deutsche Bundespost",
    "Treuhandanstalt", "Land Baden-Württemberg", "Freistaat Bayern", "Land Nordrhein-Westf.",
    "Kreditanstalt für Wiederaufbau", "Bayer. Landesbank", "Hamburgische Landesbank",
    "Westdeutsche Landesbank", "Stadt München", "Stadt Köln",
]
FOREIGN_ISSUERS = [
    "Weltbank", "Europäische Investitionsbank", "Republik Österreich", "Europarat",
    "Asiatische Entwicklungsbank", "Königreich Dänemark", "Québec Hydro", "Électricité de France",
]
COUPONS = ["2 1/2%", "2 3/4%", "3%", "3 1/4%", "3 1/2%", "3 3/4%", "4%", "4 1/4%", "4 1/2%",
           "4 3/4%", "5%", "5 1/4%", "5 1/2%", "6%", "6 1/4%", "6 3/4%", "7%", "7 1/8%", "8%"]
YEARS = list(range(1996, 2036))

SWISS_PLACES = ["Zürich"] * 6 + ["Basel"] * 3 + ["Genf"] * 3 + ["Bern"] * 2 + [
    "Lausanne", "Lausanne", "Luzern", "St. Gallen", "Neuenburg", "Zürich/Basel/Genf"]
FRENCH_SWISS_PLACES = ["Genf", "Genf", "Lausanne", "Lausanne", "Neuenburg", "Zürich"]
GERMAN_PLACES = ["Frankfurt"] * 6 + ["Düsseldorf"] * 3 + ["München"] * 3 + [
    "Börse Stuttgart", "Börse Stuttgart", "Hamburg", "Berlin", "Hannover", "Bremen",
    "Frankfurter Wertpapierbörse", "Frankfurter Wertpapierbörse Amtl. Handel",
    "Rheinisch-Westfälische Börse Düsseldorf",
    "Bayerische Börse München", "Baden-Württembergische Wertpapierbörse"]
FOREIGN_PLACES = ["Zürich", "Zürich", "Basel", "Genf", "Frankfurt", "Luxemburg"]

FRENCH_HINTS = ("Banque", "Crédit", "Compagnie", "Société", "Genève", "Vaudoise", "Pâtisserie",
                "Câbleries", "Usines", "Brasserie", "Grande", "Kanton Genf", "Kanton Waadt",
                "Stadt Lausanne")


def bond_name(rng, issuers):
    while True:
        name = f"{rng.choice(COUPONS)} {rng.choice(issuers)} {rng.choice(YEARS)}"
        if len(name) <= CAPACITY["name"]:
            return name


def place_for(name, rng, places):
    if any(hint in name for hint in FRENCH_HINTS):
        return rng.choice(FRENCH_SWISS_PLACES)
    return rng.choice(places)


def make_titles(rng):
    """Unique (name, exchange) pairs: every share class once, then bonds."""
    titles, seen = [], set()

    def add(name, exchange):
        if name not in seen and len(name) <= CAPACITY["name"]:
            seen.add(name)
            titles.append((name, exchange))

    for company in SWISS_COMPANIES:
        for cls in sorted(set(rng.sample(SWISS_CLASSES, 3))):
            add(f"{company} {cls}", place_for(company, rng, SWISS_PLACES))
    for company in GERMAN_COMPANIES:
        for cls in sorted(set(rng.sample(GERMAN_CLASSES, 3))):
            add(f"{company} {cls}", rng.choice(GERMAN_PLACES))
    pools = [(SWISS_ISSUERS, SWISS_PLACES)] * 5 + [(GERMAN_ISSUERS, GERMAN_PLACES)] * 3 + [
        (FOREIGN_ISSUERS, FOREIGN_PLACES)] * 2
    while len(titles) < ROWS:
        issuers, places = rng.choice(pools)
        name = bond_name(rng, issuers)
        add(name, place_for(name, rng, places))
    rng.shuffle(titles)
    return titles


def make_identifier(name, rng, used):
    letters = [c for c in name.upper() if "A" <= c <= "Z"]
    stem = "".join(letters[:1] if rng.random() < 0.1 else letters[:2])
    while True:
        ident = stem + "".join(rng.choice("ABCDEFGHIKLMNOPRSTUVWZ") for _ in range(2))
        if ident not in used:
            used.add(ident)
            return ident


def make_valor(rng, used):
    while True:
        valor = str(rng.randrange(10000, 100000) if rng.random() < 0.08
                    else rng.randrange(100000, 1000000))
        if valor not in used:
            used.add(valor)
            return valor


# Well-known titles put at the rows of the special cases below: row -> (name, exchange).
PLANTED = {
    4: ("Zürcher Kantonalbank Inh", "Zürich"), 1360: ("ZKB Inhaber", "Zürich"),
    5: ("Bâloise Holding N", "Basel"), 1361: ("Baloise Holding Namen", "Basel"),
    12: ("Nestlé N", "Zürich/Basel/Genf"), 250: ("Nestlé Namen", "Zürich/Basel/Genf"),
    200: ("Deutsche Bank Nam", "Frankfurt"), 501: ("Deutsche Bank Namen", "Düsseldorf"),
    300: ("Münchener Rück Nam", "München"), 640: ("Münchener Rückvers. Nam", "München"),
    321: ("Schweiz. Bankverein N", "Basel"), 880: ("Bankverein Namen", "Basel"),
    45: ("Sulzer N", "Zürich"), 1450: ("Sulzer Namen", "Zürich"),
}


def build_rows(rng):
    titles = make_titles(rng)
    for n, title in PLANTED.items():
        titles[n - 1] = title
    keys = rng.sample([k for k in range(2, 65535) if k != 256], ROWS)
    # Keys 1, 256 and 65535 on purpose: 1 and 256 differ only in byte order, 65535 is the top.
    for n, key in ((2, 1), (3, 256), (1000, 65535)):
        keys[n - 1] = key
    idents, valors = set(), set()
    rows = []
    for (name, exchange), key in zip(titles, keys):
        rows.append({"key": key, "identifier": make_identifier(name, rng, idents), "name": name,
                     "valor": make_valor(rng, valors), "exchange": exchange})
    return rows


def plant_special_cases(rows):
    """Edits fixed rows (numbered from 1, as NAME records) and returns their descriptions."""
    notes = [(2, "key 1"), (3, "key 256, byte-swapped twin of key 1"), (1000, "key 65535")]

    def row(n):
        return rows[n - 1]

    for column, numbers in (("identifier", (7, 412, 1203, 1420)), ("valor", (58, 777, 1359)),
                            ("exchange", (133, 960, 1377))):
        for n in numbers:
            row(n)[column] = ""
            notes.append((n, f"no {column} (empty cell)"))

    # The same title entered twice under two spellings: one key, the same three lookup texts.
    for second, first in ((250, 12), (1360, 4), (1361, 5)):
        for column in ("key", "identifier", "valor", "exchange"):
            row(second)[column] = row(first)[column]
        notes.append((second, f"same key {row(first)['key']} and lookup texts as title {first}"))

    # The second spelling brings its own text in one column: that lookup table gets a second
    # record with the same key, which the first one shadows.
    for second, first, own in ((501, 200, "exchange"), (640, 300, "valor"),
                               (880, 321, "identifier")):
        for column in ("key", "identifier", "valor", "exchange"):
            if column != own:
                row(second)[column] = row(first)[column]
        assert row(second)[own] != row(first)[own]
        notes.append((second, f"same key {row(first)['key']} as title {first}, own {own} "
                              f"'{row(second)[own]}' shadowed by '{row(first)[own]}'"))

    # Title 45 has no exchange of its own; title 1450, same key, brings one, but that record
    # lands past the scan limit, so title 45 finds none.
    for column in ("key", "identifier", "valor"):
        row(1450)[column] = row(45)[column]
    row(45)["exchange"] = ""
    notes.append((45, "no exchange; the one for its key comes from title 1450, past 1360"))
    notes.append((1450, f"same key {row(45)['key']} as title 45, brings its exchange"))
    return notes


def lookup_tables(rows):
    """The three lookup tables as lists of (key, text), built by the rule at the top."""
    tables = {}
    for column in ("identifier", "valor", "exchange"):
        records, present = [], set()
        for r in rows:
            if r[column] and (r["key"], r[column]) not in present:
                present.add((r["key"], r[column]))
                records.append((r["key"], r[column]))
        tables[column] = records
    return tables


def found_within_scan(records, key):
    return any(k == key for k, _ in records[:SCAN_LIMIT])


def all_records(records, key):
    numbers = [str(n) for n, (k, _) in enumerate(records, start=1) if k == key]
    return "+".join(numbers) or "-"


def check(rows, tables):
    for n, r in enumerate(rows, start=1):
        if not 1 <= r["key"] <= 65535:
            raise SystemExit(f"row {n}: key out of range")
        for column, capacity in CAPACITY.items():
            text = r[column]
            text.encode("cp437")  # raises on a character outside the code page
            if len(text) > capacity or "," in text or '"' in text:
                raise SystemExit(f"row {n}: bad {column} {text!r}")
    for column, records in tables.items():
        if len(records) > ROWS:
            raise SystemExit(f"{column}: too many records")
    key45 = rows[44]["key"]
    brs = [n for n, (k, _) in enumerate(tables["exchange"], start=1) if k == key45]
    if not brs or brs[0] <= SCAN_LIMIT:
        raise SystemExit(f"the exchange record of title 45 must lie past {SCAN_LIMIT}: {brs}")


def report(rows, tables, notes):
    out = sys.stderr
    names = {"identifier": "KENNUNG", "valor": "VALOREN", "exchange": "BRS"}
    for column, records in tables.items():
        print(f"{names[column]}: {len(records)} records", file=out)
    print(f"NAME: {len(rows)} records", file=out)
    for n, note in sorted(notes):
        r = rows[n - 1]
        where = ", ".join(f"{names[c]} {all_records(tables[c], r['key'])}" for c in names)
        print(f"  title {n} key {r['key']} {r['name']!r}: {note}  [{where}]", file=out)
    printed = sum(
        1 for r in rows[:SCAN_LIMIT]
        if all(found_within_scan(tables[c], r["key"]) for c in names))
    print(f"titles 1..{SCAN_LIMIT} with a printed line: {printed}", file=out)


def main():
    rng = random.Random(SEED)
    rows = build_rows(rng)
    notes = plant_special_cases(rows)
    tables = lookup_tables(rows)
    check(rows, tables)
    out = sys.stdout
    out.reconfigure(encoding="utf-8", newline="\n")
    out.write("key,identifier,name,valor,exchange\n")
    for r in rows:
        out.write(f"{r['key']},{r['identifier']},{r['name']},{r['valor']},{r['exchange']}\n")
    report(rows, tables, notes)


if __name__ == "__main__":
    main()
