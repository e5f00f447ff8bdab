#!/usr/bin/env python3
"""Writes README.md as one HTML page that a browser opens with a double-click (the Windows zip).

    scripts/readme_html.py README.md OUT.html

Reads the Markdown that README.md uses, and no more: headings, paragraphs, lists (with wrapped
and nested lines), fenced code blocks, tables, `code`, **bold**, links and images. Pictures are
referred to by their file name alone, since the package puts them beside the page; headings get
the anchors that the README's own links use. Anything else is an error, so that the page never
quietly loses a part of the README. Python's standard library only; the same input gives the same
bytes.
"""

import html
import re
import sys

PAGE_START = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
<style>
body {{ font-family: "Segoe UI", system-ui, sans-serif; line-height: 1.5; max-width: 52em;
       margin: 2em auto; padding: 0 1em; color: #1f2328; }}
code, pre {{ font-family: Consolas, "Cascadia Mono", monospace; font-size: 0.92em; }}
code {{ background: #eff1f3; padding: 0.1em 0.3em; border-radius: 4px; }}
pre {{ background: #f6f8fa; padding: 0.8em 1em; overflow-x: auto; border-radius: 6px; }}
pre code {{ background: none; padding: 0; }}
table {{ border-collapse: collapse; margin: 1em 0; }}
th, td {{ border: 1px solid #d0d7de; padding: 0.3em 0.6em; vertical-align: top; text-align: left; }}
img {{ max-width: 100%; }}
h1, h2 {{ border-bottom: 1px solid #d8dee4; padding-bottom: 0.2em; }}
</style>
</head>
<body>
"""
PAGE_END = "</body>\n</html>\n"


class MarkdownError(Exception):
    pass


def anchor(title):
    """The anchor of a heading as the repository's web view makes it: lower case, punctuation
    dropped, spaces as hyphens."""
    text = re.sub(r"[`*]", "", title).lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


INLINE = re.compile(
    r"(?P<code>`+)(?P<code_text>.+?)(?P=code)"
    r"|!\[(?P<alt>[^\]]*)\]\((?P<src>[^)\s]+)\)"
    r"|\[(?P<label>[^\]]+)\]\((?P<href>[^)\s]+)\)"
    r"|\*\*(?P<bold>.+?)\*\*"
    r"|\\(?P<escaped>[\\`*_|#\[\]()<>!-])"
)


def inline(text):
    out = []
    at = 0
    for match in INLINE.finditer(text):
        out.append(html.escape(text[at : match.start()], quote=False))
        if match.group("code"):
            out.append("<code>" + html.escape(match.group("code_text").strip(), quote=False) + "</code>")
        elif match.group("src") is not None:
            src = match.group("src").rsplit("/", 1)[-1]
            out.append('<img src="%s" alt="%s">' % (html.escape(src), html.escape(match.group("alt"))))
        elif match.group("href") is not None:
            out.append('<a href="%s">%s</a>' % (html.escape(match.group("href")), inline(match.group("label"))))
        elif match.group("bold") is not None:
            out.append("<strong>" + inline(match.group("bold")) + "</strong>")
        else:
            out.append(html.escape(match.group("escaped"), quote=False))
        at = match.end()
    out.append(html.escape(text[at:], quote=False))
    return "".join(out)


def table_cells(line):
    """The cells of one table row; a "|" inside `code` or written as "\\|" stays in its cell."""
    line = line.strip()
    if not (line.startswith("|") and line.endswith("|")):
        raise MarkdownError("a table row must start and end with |: " + line)
    cells, cell, in_code, i = [], "", False, 1
    while i < len(line) - 1:
        c = line[i]
        if c == "\\" and line[i + 1] == "|":
            cell += "\\|"
            i += 2
            continue
        if c == "`":
            in_code = not in_code
        if c == "|" and not in_code:
            cells.append(cell.strip())
            cell = ""
        else:
            cell += c
        i += 1
    cells.append(cell.strip())
    return cells


def cell_html(cell):
    # "\|" inside a code span is the table's escape, not part of the code.
    return inline(re.sub(r"`([^`]*)`", lambda m: "`" + m.group(1).replace("\\|", "|") + "`", cell))


LIST_ITEM = re.compile(r"^( *)([-*]|\d+\.) (.*)$")


def convert(markdown):
    lines = markdown.split("\n")
    out = []
    i = 0
    title = None

    def paragraph_end(j):
        line = lines[j]
        return (
            not line.strip()
            or line.startswith("#")
            or line.startswith("```")
            or line.startswith("|")
            or LIST_ITEM.match(line) is not None
        )

    while i < len(lines):
        line = lines[i]
        if not line.strip():
            i += 1
        elif line.startswith("```"):
            i += 1
            code = []
            while i < len(lines) and not lines[i].startswith("```"):
                code.append(lines[i])
                i += 1
            if i == len(lines):
                raise MarkdownError("a code block is not closed")
            i += 1
            out.append("<pre><code>" + html.escape("\n".join(code), quote=False) + "\n</code></pre>")
        elif re.match(r"^#{1,6} ", line):
            level = len(line) - len(line.lstrip("#"))
            text = line[level:].strip()
            title = title or re.sub(r"[`*]", "", text)
            out.append('<h%d id="%s">%s</h%d>' % (level, anchor(text), inline(text), level))
            i += 1
        elif line.startswith("|"):
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                rows.append(table_cells(lines[i]))
                i += 1
            if len(rows) < 2 or not all(re.fullmatch(r":?-+:?", c) for c in rows[1]):
                raise MarkdownError("a table needs a header row and a separator row")
            if any(len(row) != len(rows[0]) for row in rows):
                raise MarkdownError("a table's rows differ in their number of cells: " + "|".join(rows[0]))
            out.append("<table>")
            out.append("<tr>" + "".join("<th>" + cell_html(c) + "</th>" for c in rows[0]) + "</tr>")
            for row in rows[2:]:
                out.append("<tr>" + "".join("<td>" + cell_html(c) + "</td>" for c in row) + "</tr>")
            out.append("</table>")
        elif LIST_ITEM.match(line):
            i = convert_list(lines, i, out)
        else:
            text = [line.strip()]
            i += 1
            while i < len(lines) and not paragraph_end(i):
                text.append(lines[i].strip())
                i += 1
            out.append("<p>" + inline(" ".join(text)) + "</p>")
    return title or "README", "\n".join(out) + "\n"


def convert_list(lines, i, out):
    """One list, from its first item at lines[i]: an item's wrapped lines are indented, a nested
    list is indented further."""
    first = LIST_ITEM.match(lines[i])
    indent = len(first.group(1))
    tag = "ol" if first.group(2)[0].isdigit() else "ul"
    out.append("<%s>" % tag)
    while i < len(lines):
        item = LIST_ITEM.match(lines[i])
        if item is None or len(item.group(1)) != indent:
            break
        text = [item.group(3).strip()]
        i += 1
        nested = []
        while i < len(lines) and lines[i].strip():
            sub = LIST_ITEM.match(lines[i])
            if sub is not None and len(sub.group(1)) == indent:
                break
            if sub is not None and len(sub.group(1)) > indent:
                i = convert_list(lines, i, nested)
                continue
            if len(lines[i]) - len(lines[i].lstrip(" ")) <= indent:
                break
            text.append(lines[i].strip())
            i += 1
        out.append("<li>" + inline(" ".join(text)) + "".join("\n" + n for n in nested) + "</li>")
        # A blank line between items of one list keeps the list going.
        if i + 1 < len(lines) and not lines[i].strip():
            after = LIST_ITEM.match(lines[i + 1])
            if after is not None and len(after.group(1)) == indent:
                i += 1
    out.append("</%s>" % tag)
    return i


def main(argv):
    if len(argv) != 3:
        print("usage: readme_html.py README.md OUT.html", file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as source:
        markdown = source.read()
    try:
        title, body = convert(markdown)
    except MarkdownError as error:
        print("readme_html.py: %s: %s" % (argv[1], error), file=sys.stderr)
        return 1
    with open(argv[2], "w", encoding="utf-8", newline="\r\n") as page:
        page.write(PAGE_START.format(title=html.escape(title)) + body + PAGE_END)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
