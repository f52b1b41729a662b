/*
 * Turns an analysis into text: ReportHtml builds the French page and ReportCsv the table, both
 * from one ReportInput and neither writing a file. The page grows as a single string, section by
 * section, and the pictures pass from RGB bytes through PngDataUri into image addresses. Names and
 * the command line go through Escaped before they reach the markup, while Percent and the fixed
 * labels already hold HTML entities and must not. The number helpers keep the two formats apart:
 * French and Percent for readers, CsvNumber for programs.
 */
#include "analysis_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis_colours.h"
#include "csv_table.h"
#include "json_output.h"
#include "png/png_encoder.h"
#include "utf8_sequence.h"

namespace formes::cli {
namespace {

// Text for the page, which is UTF-8: a byte of a name that is not shows as U+FFFD.
std::string Escaped(const std::string& text) {
    std::string out;
    // The loop steps by whole UTF-8 sequences and has no increment of its own, so each branch must
    // move the index forward or it would never end.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceLength(std::string_view(text).substr(at));
        // A length of 1 is a plain character that may need escaping; a longer sequence is copied
        // whole, since none of its bytes can be one of the four characters handled below.
        if (length != 1) {
            out += length == 0 ? std::string("&#xFFFD;") : text.substr(at, length);
            // A length of 0 marks a byte that starts no valid sequence: it is replaced alone and
            // reading resumes at the next byte, so the rest of the name survives.
            at += std::max<std::size_t>(length, 1);
            continue;
        }
        // The index moves on inside the switch, which is why the default case reads at - 1.
        // Escaping the quote as well lets the result stand inside a double-quoted attribute, as
        // the alt texts of the weight tiles do.
        switch (text[at++]) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += text[at - 1];
        }
    }
    return out;
}

std::string Base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each started group of three bytes gives four characters: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t a = bytes[i];
        // Bytes past the end count as zero here and show as = below. A single byte 255 makes the
        // triple 0xFF0000, whose first two six-bit groups are 63 and 48, so the text is /w==.
        const std::uint32_t b = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const std::uint32_t c = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const std::uint32_t triple = (a << 16) | (b << 8) | c;
        out += kDigits[(triple >> 18) & 63];
        out += kDigits[(triple >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(triple >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[triple & 63] : '=';
    }
    return out;
}

// A number for a French reader: a comma before the decimals.
std::string French(double value, int decimals) {
    char buffer[64];
    // 12.34 with one decimal becomes 12.3, then 12,3. snprintf cuts a text too long for the buffer
    // instead of writing past it. NaN has no special form here, so ReportHtml tests a margin for
    // it before calling.
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

// The result is markup and must not pass through Escaped, which would turn its ampersands into
// visible text. 3 right out of 4 reads 75,0 %, and a rate over no entries shows as a dash rather
// than 0 %.
std::string Percent(const RecognitionRate& rate) {
    const std::optional<double> r = rate.Rate();
    return r ? French(*r * 100, 1) + "&nbsp;%" : "&ndash;";
}

std::string Name(const ReportInput& input, ListKind list, std::int32_t index) {
    const std::vector<std::string>& names =
        list == ListKind::Classes ? input.classNames : input.shapeNames;
    // A negative index converts to a huge unsigned number, so this one comparison catches both
    // ends; either way the caller gets an empty name.
    return std::size_t(index) < names.size() ? names[std::size_t(index)] : std::string();
}

// Falls back to the number so that a heading or cell is not left blank: class 3 without a name
// reads 3.
std::string ClassName(const ReportInput& input, std::int32_t k) {
    const std::string name = Name(input, ListKind::Classes, k);
    return name.empty() ? std::to_string(k) : name;
}

// A value that JSON can only write as null becomes an empty cell, since a table would show the
// word null as if it were data.
std::string CsvNumber(double value) {
    const std::string json = JsonDouble(value);
    return json == "null" ? std::string() : json;
}

// The separate overload sends a float to JsonFloat; with only the one above, it would be widened
// to double first.
std::string CsvNumber(float value) {
    const std::string json = JsonFloat(value);
    return json == "null" ? std::string() : json;
}

// The selectors px, tiles, legend, name and wrong match class attributes written by the functions
// below, so both must change together. The pixelated rule keeps small pictures as hard squares
// when the browser enlarges them.
const char* kStyle =
    R"(body{font-family:"DejaVu Sans",Arial,sans-serif;font-size:14px;color:#222;margin:24px;max-width:1100px}
h1{font-size:22px}h2{font-size:17px;margin-top:28px;border-bottom:1px solid #ccc}
table{border-collapse:collapse;margin:8px 0}td,th{border:1px solid #ccc;padding:2px 8px;text-align:right}
th{background:#f0f0f0}td.name{text-align:left}tr.wrong td{background:#fde8e8}
pre{background:#f6f6f6;padding:8px;white-space:pre-wrap;word-break:break-all}
img.px{image-rendering:pixelated;image-rendering:crisp-edges;border:1px solid #999}
.tiles{display:flex;flex-wrap:wrap;gap:10px}figure{margin:0;text-align:center}
figcaption{font-size:12px;margin-top:2px}.legend{display:flex;align-items:center;gap:6px}
)";

// The network's rates beside the nearest prototype's on the same entries.
std::string BaselineHtml(const ReportInput& input, const std::vector<EntryVerdict>& entries) {
    std::string html =
        "<h2>R&eacute;f&eacute;rence : le prototype le plus proche</h2>\n<p>Chaque entr&eacute;e "
        "va &agrave; la classe dont l'image est la plus proche (somme des carr&eacute;s des "
        "&eacute;carts de gris) ; un r&eacute;seau qui ne fait pas mieux a peu appris.</p>\n"
        "<table id=\"baseline\">\n<tr><th>entr&eacute;es</th><th>r&eacute;seau</th>"
        "<th>prototype le plus proche</th></tr>\n";
    const std::pair<const char*, EntrySet> sets[] = {
        {"classes", EntrySet::Classes}, {"formes", EntrySet::Shapes}, {"toutes", EntrySet::All}};
    // Both columns are rated over the same set of entries, which is what makes a row a fair
    // comparison. The baseline pointer is followed unchecked, as ReportHtml calls this only when
    // it is set.
    for (const auto& [label, set] : sets) {
        html += "<tr><td class=\"name\">" + std::string(label) + "</td><td>" +
                Percent(RateOf(entries, set)) + "</td><td>" +
                Percent(RateOf(*input.baseline, set)) + "</td></tr>\n";
    }
    return html + "</table>\n";
}

std::string FoldsHtml(const ReportInput& input, const CrossValidation& folds) {
    // The report takes no --fold: a single fold is a test share.
    const bool share = folds.summary.folds == 1;
    std::string html = "<h2>Validation crois&eacute;e</h2>\n<p>";
    // With 5 folds the sentence tells the reader that round 7 goes to fold 7 modulo 5 = 2. The
    // modulo rule would say nothing with a single fold, hence the other wording.
    html += share ? std::string("Les derniers tours de formes sont mis de c&ocirc;t&eacute; ; ")
                  : std::to_string(folds.summary.folds) +
                        " plis : le tour r (une forme de chaque classe) va au pli r modulo " +
                        std::to_string(folds.summary.folds) + " ; ";
    html +=
        "chaque r&eacute;seau apprend, &agrave; partir des m&ecirc;mes poids, sur les autres "
        "tours, puis est not&eacute; sur les formes qu'il n'a jamais vues.</p>\n"
        "<table id=\"folds\">\n<tr><th>pli</th><th>apprentissage</th><th>test</th>"
        "<th>apprentissages</th><th>reconnaissances</th><th>arr&ecirc;t&eacute;</th>"
        "<th>taux (test)</th><th>taux (apprentissage)</th><th>prototype le plus proche</th></tr>\n";
    for (const FoldResult& fold : folds.folds) {
        html += "<tr><td>" + std::to_string(fold.fold) + "</td><td>" +
                std::to_string(fold.trainShapes) + "</td><td>" + std::to_string(fold.testShapes) +
                "</td><td>" + std::to_string(fold.run.learnings) + "</td><td>" +
                std::to_string(fold.run.recognitions) + "</td><td>" +
                (fold.run.stopped ? "oui" : "non") + "</td><td>" + Percent(fold.test) +
                "</td><td>" + Percent(fold.train) + "</td><td>" + Percent(fold.baseline) +
                "</td></tr>\n";
    }
    html += "</table>\n";
    // The summary holds plain numbers with no empty case, so they go through French and not
    // Percent: 0.875 reads 87,5 %.
    const FoldsSummary& s = folds.summary;
    html +=
        "<table id=\"folds-summary\">\n<tr><th>moyenne</th><th>&eacute;cart type</th>"
        "<th>min.</th><th>max.</th><th>prototype le plus proche (moyenne)</th></tr>\n<tr><td>" +
        French(s.mean * 100, 1) + "&nbsp;%</td><td>" + French(s.sd * 100, 1) + "&nbsp;%</td><td>" +
        French(s.min * 100, 1) + "&nbsp;%</td><td>" + French(s.max * 100, 1) + "&nbsp;%</td><td>" +
        French(s.baselineMean * 100, 1) + "&nbsp;%</td></tr>\n</table>\n";

    // The held-out rounds' confusion, summed over the folds.
    const std::int32_t n = input.model->ClassCount;
    // Built with the same n as the loops below, which index every row and column up to it.
    const ConfusionMatrix sum = SummedTestConfusion(folds.folds, n);
    html +=
        "<p>Confusion sur les formes mises de c&ocirc;t&eacute;, tous plis r&eacute;unis "
        "(lignes : classe attendue ; colonnes : classe gagnante).</p>\n"
        "<table id=\"folds-confusion\">\n<tr><th></th>";
    for (std::int32_t k = 0; k < n; ++k) html += "<th>" + Escaped(ClassName(input, k)) + "</th>";
    html += "</tr>\n";
    for (std::int32_t e = 0; e < n; ++e) {
        html += "<tr><th>" + Escaped(ClassName(input, e)) + "</th>";
        for (std::int32_t k = 0; k < n; ++k)
            html += "<td>" + std::to_string(sum[std::size_t(e)][std::size_t(k)]) + "</td>";
        html += "</tr>\n";
    }
    return html + "</table>\n";
}

}  // namespace

// ParseEntry reads this same form back from the command line, so the two letters must stay the
// same in both places.
std::string EntryLabel(const EntryVerdict& entry) {
    std::string label(1, entry.list == ListKind::Classes ? 'c' : 's');
    return label.append(std::to_string(entry.index));
}

// The pixels are row data of three bytes each, so the legend of 101 by 1 passes 303 bytes. The
// picture travels inside the address itself, which is what frees the page from image files.
std::string PngDataUri(std::int32_t width, std::int32_t height,
                       const std::vector<std::uint8_t>& rgb) {
    return "data:image/png;base64," + Base64(EncodePng(width, height, rgb));
}

std::string ReportHtml(const ReportInput& input) {
    // The model and the entries are required and followed without a check; the baseline and the
    // folds may be null, and their sections are then left out.
    const AnnModel& model = *input.model;
    const std::vector<EntryVerdict>& entries = *input.entries;
    const std::int32_t n = model.ClassCount;
    const std::int32_t w = model.ShapeWidth;
    const std::int32_t h = model.ShapeHeight;
    std::string html;
    html += "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n";
    html += "<title>formes &ndash; analyse du r&eacute;seau</title>\n<style>\n";
    html += kStyle;
    html += "</style>\n</head>\n<body>\n<h1>Analyse du r&eacute;seau</h1>\n";
    html += "<p>" + std::to_string(n) + " classes, " + std::to_string(model.ShapeCount) +
            " formes de " + std::to_string(w) + " &times; " + std::to_string(h) + " pixels.</p>\n";
    html += "<h2>Commande</h2>\n<p>Cette page est &eacute;crite &agrave; nouveau par :</p>\n";
    // The command may hold quotes, ampersands or odd bytes from file names, so it is escaped like
    // any name.
    html += "<pre id=\"command\">" + Escaped(input.commandLine) + "</pre>\n";

    html +=
        "<h2>Taux de reconnaissance</h2>\n<table id=\"rates\">\n"
        "<tr><th>entr&eacute;es</th><th>nombre</th><th>justes</th><th>taux</th></tr>\n";
    const std::pair<const char*, EntrySet> sets[] = {
        {"classes", EntrySet::Classes}, {"formes", EntrySet::Shapes}, {"toutes", EntrySet::All}};
    for (const auto& [label, set] : sets) {
        const RecognitionRate rate = RateOf(entries, set);
        html += "<tr><td class=\"name\">" + std::string(label) + "</td><td>" +
                std::to_string(rate.entries) + "</td><td>" + std::to_string(rate.right) +
                "</td><td>" + Percent(rate) + "</td></tr>\n";
    }
    html += "</table>\n";

    // The weights: one tile per neuron, on a scale of the largest magnitude.
    const double scale = LargestWeightMagnitude(model);
    // Enlarges small shapes by a whole factor to about 64 screen pixels: 16 by 16 gives 4, while a
    // side of 100 gives 0, which max raises to 1 so that the tile keeps its real size.
    const std::int32_t zoom = std::max(1, 64 / std::max(w, h));
    html += "<h2>Poids</h2>\n<div class=\"legend\">";
    std::vector<std::uint8_t> legend;
    // The 101 steps run from -scale to +scale, an odd count so that one pixel falls exactly on
    // zero: step 0 is -scale, step 50 is 0 and step 75 is half of scale. The width of 202 below
    // shows each step two pixels wide.
    for (int i = 0; i <= 100; ++i) {
        const Rgb c = DivergingColour((i - 50) / 50.0 * scale, scale);
        legend.insert(legend.end(), {c.r, c.g, c.b});
    }
    html += "<span>&minus;" + French(scale, 3) +
            "</span><img class=\"px\" alt=\"&eacute;chelle\" "
            "width=\"202\" height=\"12\" src=\"" +
            PngDataUri(101, 1, legend) + "\"><span>+" + French(scale, 3) +
            "</span></div>\n<div class=\"tiles\" id=\"weights\">\n";
    // One tile per class, in class order, each w by h: the loop pairs tile k with the name of
    // class k.
    const std::vector<std::vector<std::uint8_t>> tiles = WeightTilesRgb(model, scale);
    for (std::int32_t k = 0; k < n; ++k) {
        html += "<figure><img class=\"px\" alt=\"poids de " + Escaped(ClassName(input, k)) +
                "\" width=\"" + std::to_string(w * zoom) + "\" height=\"" +
                std::to_string(h * zoom) + "\" src=\"" + PngDataUri(w, h, tiles[std::size_t(k)]) +
                "\"><figcaption>" + Escaped(ClassName(input, k)) + "</figcaption></figure>\n";
    }
    html += "</div>\n";

    // The picture and the table below are both drawn from this one matrix, so they cannot
    // disagree.
    const ConfusionMatrix confusion = Confusion(entries, n, EntrySet::All);
    // Aims at a picture 240 wide but keeps a cell at 6 or more: 10 classes give cells of 24, and
    // 100 classes give 2, raised to 6, for a picture of 600. The inner max avoids a division by
    // zero when there are no classes.
    const std::int32_t cell = std::max(6, 240 / std::max(n, 1));
    html +=
        "<h2>Confusion</h2>\n<p>Lignes : classe attendue ; colonnes : classe gagnante "
        "(toutes les entr&eacute;es).</p>\n";
    // The PNG has one pixel per cell; the width and height attributes do the enlarging, which
    // keeps the embedded data small.
    html += "<img class=\"px\" id=\"confusion-picture\" alt=\"matrice de confusion\" width=\"" +
            std::to_string(n * cell) + "\" height=\"" + std::to_string(n * cell) + "\" src=\"" +
            PngDataUri(n, n, ConfusionRgb(confusion)) + "\">\n";
    html += "<table id=\"confusion\">\n<tr><th></th>";
    for (std::int32_t k = 0; k < n; ++k) html += "<th>" + Escaped(ClassName(input, k)) + "</th>";
    html += "</tr>\n";
    // Rows are the expected class and columns the winner, so right answers lie on the diagonal.
    for (std::int32_t e = 0; e < n; ++e) {
        html += "<tr><th>" + Escaped(ClassName(input, e)) + "</th>";
        for (std::int32_t k = 0; k < n; ++k)
            html += "<td>" + std::to_string(confusion[std::size_t(e)][std::size_t(k)]) + "</td>";
        html += "</tr>\n";
    }
    html += "</table>\n";

    html +=
        "<h2>Par classe</h2>\n<table id=\"per-class\">\n<tr><th>classe</th><th>entr&eacute;es"
        "</th><th>justes</th><th>taux</th></tr>\n";
    const std::vector<RecognitionRate> perClass = PerClassRates(entries, n, EntrySet::All);
    for (std::int32_t k = 0; k < n; ++k) {
        const RecognitionRate& rate = perClass[std::size_t(k)];
        html += "<tr><td class=\"name\">" + Escaped(ClassName(input, k)) + "</td><td>" +
                std::to_string(rate.entries) + "</td><td>" + std::to_string(rate.right) +
                "</td><td>" + Percent(rate) + "</td></tr>\n";
    }
    html += "</table>\n";

    if (input.baseline) html += BaselineHtml(input, entries);
    if (input.folds) html += FoldsHtml(input, *input.folds);

    html +=
        "<h2>Entr&eacute;es, les plus serr&eacute;es d'abord</h2>\n<table id=\"entries\">\n"
        "<tr><th>entr&eacute;e</th><th>nom</th><th>attendue</th><th>gagnante</th>"
        "<th>2<sup>e</sup></th><th>marge</th><th>juste</th></tr>\n";
    // The order comes as indices into the entries, so the list itself stays in its own order,
    // which ReportCsv relies on.
    for (const std::size_t i : ClosestCallsFirst(entries)) {
        const EntryVerdict& entry = entries[i];
        // The conversion to std::string comes first because two string literals cannot be joined
        // with +. A margin is a fraction, so 0.0314 reads 3,14 %, and NaN shows as a dash.
        html += std::string(entry.right ? "<tr>" : "<tr class=\"wrong\">") + "<td>" +
                EntryLabel(entry) + "</td><td class=\"name\">" +
                Escaped(Name(input, entry.list, entry.index)) + "</td><td>" +
                Escaped(ClassName(input, entry.expected)) + "</td><td>" +
                Escaped(ClassName(input, entry.winner)) + "</td><td>" +
                Escaped(ClassName(input, entry.runnerUp)) + "</td><td>" +
                (std::isnan(entry.margin) ? std::string("&ndash;")
                                          : French(entry.margin * 100, 2) + "&nbsp;%") +
                "</td><td>" + (entry.right ? "oui" : "non") + "</td></tr>\n";
    }
    html += "</table>\n</body>\n</html>\n";
    return html;
}

std::string ReportCsv(const ReportInput& input) {
    CsvWriter csv;
    csv.AddRow({"entry", "name", "expected", "winner", "runner_up", "winner_output",
                "runner_up_output", "margin", "right"});
    // The cells must follow the header's column order. Unlike the page, the table gives class
    // numbers instead of class names, margins as fractions and names without HTML escaping, so
    // that a program can read them back.
    for (const EntryVerdict& entry : *input.entries) {
        csv.AddRow({EntryLabel(entry), Name(input, entry.list, entry.index),
                    std::to_string(entry.expected), std::to_string(entry.winner),
                    std::to_string(entry.runnerUp), CsvNumber(entry.winnerOutput),
                    CsvNumber(entry.runnerUpOutput), CsvNumber(entry.margin),
                    entry.right ? "true" : "false"});
    }
    return csv.Text();
}

}  // namespace formes::cli
