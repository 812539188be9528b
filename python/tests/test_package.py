"""The package against the command: the same sections, SVG and text."""
import os
import re
import struct
import subprocess
import threading
import warnings

import pytest

import hgfilter
from conftest import run


def test_two_charts_are_two_sections(examples):
    doc = hgfilter.open(os.path.join(examples, "two-charts.ch3"))
    assert len(doc.sections) == 2
    assert [s.index for s in doc.sections] == [1, 2]
    assert all(s.name for s in doc.sections)
    left, bottom, right, top = doc.sections[0].bounds
    assert left < right and bottom < top


def test_identify(examples):
    assert hgfilter.identify(os.path.join(examples, "bars.ch3")) == hgfilter.open(
        os.path.join(examples, "bars.ch3")).format
    assert hgfilter.identify(os.path.join(examples, "README.md")) is None


# Each section's SVG and PNG, made in memory, are the bytes the command's
# files hold, at the default size and at a chosen one.
@pytest.mark.parametrize("fmt,size", [("svg", {}), ("png", {}), ("png", {"width": 200}),
                                      ("png", {"dpi": 150})])
def test_each_section_is_what_convert_writes(charts, command, tmp_path, fmt, size):
    options = [f"--{k}={v}" for k, v in size.items()]
    for chart in charts:
        out = tmp_path / os.path.basename(chart)
        # A trailing slash: -o names a folder even when it has an extension.
        r = run(command, "convert", chart, "-o", str(out) + "/", "--format", fmt, *options)
        assert r.returncode in (0, 4), r.stderr
        written = sorted(p for p in os.listdir(out) if p.endswith("." + fmt))
        sections = [s for s in hgfilter.open(chart).sections if not s.no_chart]
        assert len(written) == len(sections), chart
        for name, section in zip(sorted(written, key=lambda n: (len(n), n)), sections):
            with open(out / name, "rb") as f:
                ours = getattr(section, fmt)(**size)
                assert (ours.encode() if fmt == "svg" else ours) == f.read(), f"{chart} section {section.index}"


def test_text_is_what_the_text_command_prints(charts, command):
    for chart in charts:
        r = run(command, "text", chart)
        lines = [line[2:] for line in r.stdout.splitlines() if line.startswith("  ")]
        ours = [line for s in hgfilter.open(chart).sections for line in s.text().splitlines()]
        assert ours == lines, chart


def png_size(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    return struct.unpack(">II", data[16:24])


def test_png_width_and_pdf_pages(examples):
    doc = hgfilter.open(os.path.join(examples, "two-charts.ch3"))
    width, height = png_size(doc.sections[0].png(width=321))
    assert width == 321 and height > 0
    pdf = doc.pdf()
    assert pdf.startswith(b"%PDF")
    info = subprocess.run(["pdfinfo", "-"], input=pdf, capture_output=True)
    if info.returncode == 0:
        assert re.search(rb"Pages:\s+2\n", info.stdout)


# Sizes outside what the command takes (--width 1 to 16384, --dpi 1 to
# 1600) are ValueError in every drawing method, never a 1 x 1 picture.
@pytest.mark.parametrize("method", ["svg", "png"])
@pytest.mark.parametrize("size", [dict(width=0), dict(width=16385), dict(width=10**30),
                                  dict(width=float("inf")), dict(width=float("nan")), dict(width=2.5),
                                  dict(dpi=float("inf")), dict(dpi=float("nan")), dict(dpi=1e18),
                                  dict(dpi=0), dict(dpi=-96), dict(dpi=1601)])
def test_sizes_past_the_commands_limits_are_value_errors(examples, method, size):
    section = hgfilter.open(os.path.join(examples, "bars.ch3")).sections[0]
    with pytest.raises(ValueError):
        getattr(section, method)(**size)


def test_sizes_at_the_commands_limits_are_drawn(examples):
    section = hgfilter.open(os.path.join(examples, "bars.ch3")).sections[0]
    assert png_size(section.png(width=1))[0] == 1
    assert png_size(section.png(width=64.0))[0] == 64
    assert png_size(section.png(dpi=1))[0] == 10
    assert section.svg(dpi=1600).startswith("<?xml")


def test_drawing_left_out_is_an_output_warning(huge_text):
    doc = hgfilter.open(huge_text)
    for draw, section in ((doc.sections[0].png, 1), (doc.pdf, None)):
        with pytest.warns(hgfilter.OutputWarning, match=r"1 text\(s\) too large to draw left out") as caught:
            data = draw()
        assert data[:4] in (b"\x89PNG", b"%PDF")
        (w,) = [w.message for w in caught]
        assert (w.path, w.section) == (huge_text, section)
        # The number in the text is the section's.
        assert (f"section {section}:" in str(w)) == (section is not None)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert "W" * 41 in doc.sections[0].svg()  # an SVG keeps the text


def test_items_are_typed_and_named_by_the_catalogue(examples):
    items = hgfilter.open(os.path.join(examples, "bars.ch3")).sections[0].items()
    assert items and not any(i.malformed for i in items)
    names = {i.name for i in items}
    assert {"pen", "brush", "begin-group", "text-string"} <= names
    pen = next(i for i in items if i.name == "pen")
    assert isinstance(pen.fields["width"], int)
    text = next(i for i in items if i.name == "text-string")
    assert isinstance(text.fields["text"], str) and text.fields["text"]


@pytest.mark.parametrize("name, cause", [
    ("README.md", "not a chart file the filter reads"),
    ("no-such-file.ch3", "cannot open"),
])
def test_errors_name_the_file_and_the_cause(examples, name, cause):
    path = os.path.join(examples, name)
    with pytest.raises(hgfilter.Error) as e:
        hgfilter.open(path)
    assert e.value.path == path
    assert e.value.cause.startswith(cause)
    assert str(e.value).startswith(path + ": ")


def test_charset_must_be_single_byte(examples):
    with pytest.raises(ValueError):
        hgfilter.open(os.path.join(examples, "bars.ch3"), charset="no-such-charset")


def test_named_files_and_warnings_of_a_presentation(examples):
    doc = hgfilter.open(os.path.join(examples, "slides.prs"))
    fates = {(f.name.split("\\")[-1], f.fate) for f in doc.named_files}
    assert ("MISSING.CH2", "not found") in fates
    assert any(f.fate == "opened" for f in doc.named_files)
    assert doc.outcome == "partial"
    assert [k for k, _ in doc.reasons] == ["chart missing"]
    # Each stored name once.
    assert len({f.name for f in doc.named_files}) == len(doc.named_files)
    assert any("MISSING.CH2" in w for w in doc.warnings)
    assert doc.report["sections"] == len(doc.sections)


def test_threads_convert_alike(charts):
    expected = {c: [s.svg() for s in hgfilter.open(c).sections if not s.no_chart] for c in charts}
    got, errors = {}, []

    def work(chart):
        try:
            got[chart] = [s.svg() for s in hgfilter.open(chart).sections if not s.no_chart]
        except Exception as e:  # noqa: BLE001
            errors.append(e)

    threads = [threading.Thread(target=work, args=(c,)) for c in charts * 3]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors
    assert got == expected


@pytest.mark.parametrize("given", [
    lambda p: p,                         # str with surrogate escapes, as os.fsdecode gives
    lambda p: os.fsencode(p),            # bytes
    lambda p: __import__("pathlib").Path(p),
])
def test_names_from_old_disks_as_str_bytes_or_path(examples, tmp_path, given):
    """A folder and a chart named in DOS code page and Latin-1 bytes, the
    palette the chart names in a search folder of such a name: every path
    reaches the file system as its bytes and comes back as os.fsdecode()
    gives it."""
    top = os.fsencode(tmp_path)
    folder = os.path.join(top, b"\x8e\x99 old disk")
    palettes = os.path.join(top, b"palettes \xe9")
    os.makedirs(folder)
    os.makedirs(palettes)
    chart = os.path.join(folder, b"caf\xe9.ch3")
    with open(os.path.join(examples, "bars.ch3"), "rb") as f, open(chart, "wb") as g:
        g.write(f.read())
    with open(os.path.join(examples, "ocean.pal"), "rb") as f, open(os.path.join(palettes, b"OCEAN.PAL"), "wb") as g:
        g.write(f.read())
    name = os.fsdecode(chart)
    assert hgfilter.identify(given(name)) == hgfilter.identify(os.path.join(examples, "bars.ch3"))
    doc = hgfilter.open(given(name), search_dirs=[given(os.fsdecode(palettes))])
    assert os.fsencode(doc.path) == chart
    (palette,) = [f for f in doc.named_files if f.fate == "opened"]
    assert os.fsencode(palette.path) == os.path.join(palettes, b"OCEAN.PAL")
    assert not doc.damaged and doc.sections[0].svg().startswith("<?xml")
    missing = os.path.join(folder, b"gone \x82.ch3")
    with pytest.raises(hgfilter.Error) as e:
        hgfilter.open(given(os.fsdecode(missing)))
    assert os.fsencode(e.value.path) == missing
    with pytest.raises(hgfilter.Error):
        hgfilter.identify(given(os.fsdecode(missing)))
    plain = hgfilter.open(given(name))
    assert any(os.fsencode(w).find(folder) >= 0 for w in plain.warnings), plain.warnings


# A document's PDF is the command's PDF of the same file, byte for byte:
# the same title, bookmarks and date (the file's, or SOURCE_DATE_EPOCH).
@pytest.mark.parametrize("epoch", [None, "1000000000"])
def test_pdf_is_the_commands_pdf(charts, command, tmp_path, monkeypatch, epoch):
    if epoch is not None:
        monkeypatch.setenv("SOURCE_DATE_EPOCH", epoch)
    # A name from an old disk, not UTF-8, goes into the title as well.
    old_name = os.path.join(os.fsencode(tmp_path), b"caf\xe9.ch3")
    with open(charts[0], "rb") as src, open(old_name, "wb") as dst:
        dst.write(src.read())
    for chart in [*charts, old_name]:
        out = os.path.join(os.fsencode(tmp_path), os.path.basename(os.fsencode(chart)) + b".pdf")
        assert subprocess.run([command, "-q", "convert", chart, "-o", out]).returncode in (0, 4), chart
        with open(out, "rb") as f:
            assert hgfilter.open(chart).pdf() == f.read(), chart
