"""Follows every relative link of the installed docs.

Every Markdown file under the folder given (the SDK's share/doc/appdetail)
is read for links "[text](target)"; a target that is not a URL must name a
file that is installed there, and a "#anchor" on a Markdown file one of
its headings (as GitHub makes anchors of them).

  python3 check_doc_links.py DOC_FOLDER

fails naming each link that leads nowhere.
"""
import pathlib
import re
import sys

LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#{1,6} (.*)$")


def anchors(path):
    """The anchors of a Markdown file's headings, outside code blocks."""
    found, fenced = set(), False
    for line in path.read_text().splitlines():
        if line.startswith("```"):
            fenced = not fenced
        heading = HEADING.match(line) if not fenced else None
        if heading:
            text = heading.group(1).strip().lower().replace("`", "")
            found.add(re.sub(r"[^\w\- ]", "", text).replace(" ", "-"))
    return found


def main(folder):
    root = pathlib.Path(folder).resolve()
    documents = sorted(root.rglob("*.md"))
    faults, followed = [], 0
    for document in documents:
        fenced = False
        for number, line in enumerate(document.read_text().splitlines(), 1):
            if line.startswith("```"):
                fenced = not fenced
            if fenced:
                continue
            for target in LINK.findall(line):
                if re.match(r"^[a-z]+:", target):
                    continue  # a URL
                followed += 1
                where = f"{document.relative_to(root)}:{number}: {target}"
                name, _, anchor = target.partition("#")
                path = (document.parent / name).resolve() if name else document
                if not path.is_file() or root not in path.parents:
                    faults.append(f"{where}: no installed file {name}")
                elif anchor and path.suffix == ".md" and anchor not in anchors(path):
                    faults.append(f"{where}: no heading #{anchor} in {path.relative_to(root)}")
    for fault in faults:
        print(fault, file=sys.stderr)
    print(f"{len(documents)} documents, {followed} relative links followed, {len(faults)} lead nowhere")
    return 1 if faults or followed == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
