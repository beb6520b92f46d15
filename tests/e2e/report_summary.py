"""Parses a report strictly and prints a summary of its answer as JSON.

usage: report_summary.py FILE FORMAT VERSION
Exits non-zero (with the parser's message) when the report is not
well-formed XML or valid JSON.  The summary has the same keys for every
layout: weight, total, two_ways, chosen, unused, description, cycles (the
number of listed cycles and chains) and transplants (listed transplants).
"""
import json
import sys
import xml.etree.ElementTree as ET


def strict_json(text):
    def no_constants(name):
        raise ValueError("not JSON: " + name)

    def unique(pairs):
        keys = [k for k, _ in pairs]
        if len(keys) != len(set(keys)):
            raise ValueError("repeated key in " + repr(keys))
        return dict(pairs)

    return json.loads(text, parse_constant=no_constants, object_pairs_hook=unique)


def ids(text):
    return [int(x) for x in text.split()] if text else []


def summary(path, fmt, version):
    text = open(path, encoding="utf-8").read()
    if fmt == "json":
        doc = strict_json(text)
        if version == "peltov1":
            result = doc["exchange_data"][0]
            cycles = doc.get("all_cycles", [])
            transplants = sum(len(c["pairs"]) for c in cycles)
            chosen, unused = result["chosen_cycles"], result["unused_altruistic_donors"]
        else:
            result = doc["results"][0]
            rows = doc.get("all_cycles", [])
            cycles = {r["cycle"] for r in rows}
            transplants = len(rows)
            chosen, unused = result["chosen_cycles"], result["unused_altruistic_donors"]
        return dict(weight=result["weight"], total=result["total_transplants"],
                    two_ways=result["two_ways"], chosen=chosen, unused=unused,
                    description=result["description"], cycles=len(cycles),
                    transplants=transplants)
    root = ET.fromstring(text.encode("utf-8"))
    result = root.find(".//result")
    if version == "peltov1":
        cycles = root.findall("./all_cycles/cycle")
        transplants = sum(len(c.findall("pair")) for c in cycles)
        return dict(weight=int(result.findtext("weight")), total=int(result.findtext("total_transplants")),
                    two_ways=int(result.findtext("two_ways")),
                    chosen=[int(c.get("id")) for c in result.findall("./chosen_cycles/cycle")],
                    unused=[int(u.get("id", u.text)) for u in result.findall("./unused_altruistic_donors/*")],
                    description=result.findtext("description"), cycles=len(cycles),
                    transplants=transplants)
    rows = root.findall("./all_cycles/transplant")
    return dict(weight=int(result.get("weight")), total=int(result.get("total_transplants")),
                two_ways=int(result.get("two_ways")), chosen=ids(result.get("chosen_cycles")),
                unused=ids(result.get("unused_altruistic_donors")),
                description=result.findtext("description"),
                cycles=len({r.get("cycle") for r in rows}), transplants=len(rows))


if __name__ == "__main__":
    try:
        print(json.dumps(summary(*sys.argv[1:4])))
    except Exception as error:  # any parse or layout failure fails the test
        print("%s: %s" % (type(error).__name__, error), file=sys.stderr)
        sys.exit(1)
