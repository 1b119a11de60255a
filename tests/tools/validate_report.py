#!/usr/bin/python3
"""Checks every line of JSON Lines files against a JSON Schema (draft 2020-12) with Debian's
python3-jsonschema. Usage: validate_report.py SCHEMA FILE... Prints the first error of each line
that fails and a closing count; exits 1 when a line fails or there was no line at all."""
import json
import sys

from jsonschema import Draft202012Validator


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    Draft202012Validator.check_schema(schema)
    validator = Draft202012Validator(schema)
    lines = bad = 0
    for path in sys.argv[2:]:
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                lines += 1
                errors = sorted(validator.iter_errors(json.loads(line)),
                                key=lambda e: list(e.absolute_path))
                if errors:
                    bad += 1
                    # The deepest error of the first that failed says most.
                    error = errors[0]
                    while error.context:
                        error = sorted(error.context, key=lambda e: -len(e.absolute_path))[0]
                    print("%s:%d: %s at %s" % (path, number, error.message,
                                               "/".join(str(p) for p in error.absolute_path)))
    print("%d lines, %d invalid" % (lines, bad))
    return 1 if bad or lines == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
