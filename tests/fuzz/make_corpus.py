#!/usr/bin/env python3
"""Writes the fuzzers' seed corpora and the scenario dictionary from the tree itself.

  tests/fuzz/corpus/scenario/      the examples, and small scenarios made of the steps that the examples and
                                   docs/scenario-format.md show, put together at random (fixed seed)
  tests/fuzz/corpus/manipulators/  operation sequences for the manipulator harness (random bytes, fixed seed)
  tests/fuzz/scenario.dict         every key and word the format uses, for libFuzzer's -dict

Run it again after the format or the examples change; the output is the same for the same tree.
"""
import json
import os
import random
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FUZZ = os.path.join(ROOT, "tests", "fuzz")


def example_files():
    folder = os.path.join(ROOT, "examples")
    return sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".json"))


def known_steps():
    """Every step object of the examples and of the format's documentation that parses on its own."""
    steps = []
    for path in example_files():
        with open(path) as f:
            steps.extend(json.load(f).get("steps", []))
    with open(os.path.join(ROOT, "docs", "scenario-format.md")) as f:
        for line in f:
            m = re.search(r'(\{\s*"do".*\})', line)
            if not m:
                continue
            text = m.group(1)
            # A line may hold the object and prose after it; shorten until it parses.
            while text:
                try:
                    steps.append(json.loads(text))
                    break
                except ValueError:
                    cut = text.rfind("}", 0, len(text) - 1)
                    text = text[: cut + 1] if cut > 0 else ""
    return [s for s in steps if isinstance(s, dict) and "do" in s]


def words(value, out):
    if isinstance(value, dict):
        for k, v in value.items():
            out.add(k)
            words(v, out)
    elif isinstance(value, list):
        for v in value:
            words(v, out)
    elif isinstance(value, str) and len(value) < 40:
        out.add(value)


def write_scenarios(steps, rng):
    folder = os.path.join(FUZZ, "corpus", "scenario")
    os.makedirs(folder, exist_ok=True)
    for f in os.listdir(folder):
        os.remove(os.path.join(folder, f))
    for path in example_files():
        with open(path, "rb") as src, open(os.path.join(folder, "example-" + os.path.basename(path)), "wb") as dst:
            dst.write(src.read())
    setup = [s for s in steps if s["do"] in ("parameter", "rotator", "translator", "camera", "part")]
    for i in range(300):
        chosen = [rng.choice(setup) for _ in range(rng.randint(1, 4))] + [rng.choice(steps) for _ in range(rng.randint(0, 5))]
        scenario = {"steps": chosen}
        if rng.random() < 0.3:
            scenario["name"] = "seed %d" % i
        if rng.random() < 0.2:
            scenario["window"] = {"width": rng.choice([1, 64, 320, 800]), "height": rng.choice([1, 48, 240, 600])}
        with open(os.path.join(folder, "seed-%03d.json" % i), "w") as f:
            json.dump(scenario, f, separators=(",", ":"))


def write_operations(rng):
    folder = os.path.join(FUZZ, "corpus", "manipulators")
    os.makedirs(folder, exist_ok=True)
    for f in os.listdir(folder):
        os.remove(os.path.join(folder, f))
    for i in range(300):
        size = rng.choice([8, 16, 32, 64, 128, 256, 512])
        with open(os.path.join(folder, "seed-%03d" % i), "wb") as f:
            f.write(bytes(rng.randrange(256) for _ in range(size)))


def write_dictionary(steps):
    found = set()
    for s in steps:
        words(s, found)
    with open(os.path.join(ROOT, "docs", "scenario-format.md")) as f:
        for m in re.finditer(r'`"?([A-Za-z][A-Za-z0-9]*)"?`', f.read()):
            found.add(m.group(1))
    found |= {"steps", "name", "window", "width", "height", "do", "true", "false", "null"}
    with open(os.path.join(FUZZ, "scenario.dict"), "w") as f:
        f.write("# Words of the scenario format, made by tests/fuzz/make_corpus.py.\n")
        for w in sorted(found):
            quoted = json.dumps(w)
            f.write('kw_%s=%s\n' % (re.sub(r"[^A-Za-z0-9]", "_", w)[:40], json.dumps(quoted)))
        for token in ['{', '}', '[', ']', ':', ',', '"', '1e308', '-1e308', '4294967296', '-0', '0.5', '[[0,0,0],[1,1,1]]']:
            f.write('tok=%s\n' % json.dumps(token))


def main():
    rng = random.Random(13)
    steps = known_steps()
    if not steps:
        sys.exit("no steps found in the examples and the format's documentation")
    write_scenarios(steps, rng)
    write_operations(rng)
    write_dictionary(steps)
    print("%d known steps; corpora and dictionary written under %s" % (len(steps), FUZZ))


if __name__ == "__main__":
    main()
