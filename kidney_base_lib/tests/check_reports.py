#!/usr/bin/env python3
"""Strict well-formedness check of rendered reports.

Usage: check_reports.py FILE...   (FILE ends in .xml or .json)

Every file must be UTF-8.  An XML file must be a well-formed document for
the expat parser; a JSON file must be one JSON text under RFC 8259: no
control character inside a string, no NaN or Infinity, and no key repeated
within an object.  Prints one line per faulty file and exits with 1 when
there is any; standard library only.
"""
import json
import sys
import xml.parsers.expat


def no_repeated_keys(pairs):
    keys = [key for key, _ in pairs]
    repeated = sorted({key for key in keys if keys.count(key) > 1})
    if repeated:
        raise ValueError("repeated key(s) " + ", ".join(repeated))
    return dict(pairs)


def reject_constant(name):
    raise ValueError("not a JSON number: " + name)


def check(path):
    with open(path, "rb") as handle:
        data = handle.read()
    text = data.decode("utf-8")
    if path.endswith(".json"):
        json.loads(text, object_pairs_hook=no_repeated_keys, parse_constant=reject_constant)
    elif path.endswith(".xml"):
        parser = xml.parsers.expat.ParserCreate()
        parser.Parse(data, True)
    else:
        raise ValueError("neither .xml nor .json")


def main(paths):
    failures = 0
    for path in paths:
        try:
            check(path)
        except Exception as error:  # every failure is reported, whatever its kind
            failures += 1
            print("%s: %s" % (path, error))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
