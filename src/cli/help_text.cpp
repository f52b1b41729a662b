/*
 * Holds the help of formes-cli as a single constant string, with no logic of its own. It is also
 * the fullest account of what the commands promise: the inputs and their order, the fields of each
 * JSON object, the defaults and the exit codes. Nothing ties it to the code that keeps those
 * promises, so a change to an option, a field or a limit has to be made here as well.
 */
#include "help_text.h"

namespace formes::cli {

const char* const kHelpText = R"(formes-cli: the recogniser of formes on the command line.

Usage: formes-cli COMMAND [ARGUMENT] [OPTIONS...]
The command comes first; its options follow in any order (--name VALUE or
--name=VALUE). Every command prints one JSON object on one line of stdout, in
UTF-8: a byte of a file name that is not UTF-8 is written as \udcXX, XX the
byte (\udcff for 0xFF), as Python's "surrogateescape" does, so that
os.fsencode(json.loads(line)[...]) gives the name's bytes back.

Commands:
  recognize ENTRY   recognise one entry: c<i> is class i, s<j> is shape j (from 0)
                    {"winner":w,"runner_up":r,"outputs":[...],"rows":[...]}
                    outputs: every neuron's stored output (shortest decimal that
                    reads back to the same 32-bit float); rows: the texts of the
                    results list ("50.0       " for 0.5)
  learn ENTRY --toward K
                    recognise ENTRY, one learning step of ENTRY towards class K,
                    evaluate, recognise ENTRY again; prints the fields of
                    recognize plus "evaluation"
  evaluate          {"evaluation":{"winning_mean":"..","gap_mean":"..",
                    "runner_up_gap_mean":"..","runner_up_gap_min":".."}}: the texts
                    of "trouvé moy.", "ecart moy.", "ecart 2° moy." and
                    "ecart 2° min."; the gap mean is "" with a single class, all four
                    are "" with no class
  auto              automatic learning, then an evaluation:
                    {"learnings":n,"recognitions":m,"stopped":b,"evaluation":{..}}
  analyse           what the network makes of every entry of both lists
                    (--include-shapes decides nothing here):
                    {"rates":{"classes":r,"shapes":r,"all":r},
                     "per_class":[{"class":k,"entries":n,"right":m,"rate":r},..],
                     "confusion":[[count,..],..],   confusion[expected][winner]
                     "baseline":{"rates":{..},"per_class":[..]},
                     "entries":[{"entry":"c0","name":"..","expected":e,"winner":w,
                                 "runner_up":u,"margin":m,"right":b},..]}
                    rates in 0..1 (null with no entry); margin = winner output -
                    runner-up output; name: the entry's text in its list; the
                    model's winner and runner-up are not changed (the same choice
                    as recognize would make). The baseline is the nearest
                    prototype: each entry goes to the class whose image is nearest
                    (summed squared grey differences, ties to the lowest class)
  report --html FILE --csv FILE
                    the analysis as one self-contained HTML page (weight tiles,
                    confusion matrix, tables, the command line that writes it
                    again) and/or the per-entry table as CSV; prints
                    {"rates":{..},"html":FILE|null,"csv":FILE|null}; in the
                    table a name starting with = + - @ TAB or CR is written after
                    a ' so that spreadsheets keep it as text, not a formula;
                    --html and --csv naming one file (however spelt) exits with 2.
                    The page shows the nearest-prototype baseline, and with
                    --folds K or --test-share P (and the options of auto) the
                    folds of crossval, their summary and their summed confusion
  report --sweep FILE.jsonl --html PAGE
                    the page of a sweep's lines: for each setting that varies,
                    the rate against its values (one dot per run, mean, mean +-
                    sd) as inline SVG, the table of points, the sweep's command
  crossval --folds K | --test-share P
                    held-out evaluation: the shape list's rounds (N consecutive
                    shapes, one of each class) go to the folds, round r to fold
                    r mod K (K >= 2, at most the number of rounds); with
                    --test-share P (0 < P < 1) one split holds out the last
                    ceil(P x rounds) rounds. For each fold, a copy whose shape
                    list is the other rounds, in order, learns as auto
                    --include-shapes with the same options and seed would on that
                    list, then is scored on the held-out shapes:
                    {"folds":[{"fold":i,"train_shapes":n,"test_shapes":m,
                    "learnings":l,"recognitions":r,"stopped":b,"test":{"rate":x,
                    "right":k,"per_class":[..],"confusion":[[..]]},
                    "train_rate":y,"baseline_rate":z},..],"summary":{"folds":K,
                    "mean":x,"sd":s,"min":a,"max":b,"baseline_mean":z}}
                    sd: the population standard deviation of the folds' rates;
                    baseline: the nearest prototype on the held-out shapes.
                    --fold i (from 0) runs fold i alone. Takes the options of
                    auto but --repeat and --save-ann; the folds run side by side
                    on the threads, with the same results for every count
  sweep --grid NAME=V1,V2,.. --seeds A..B [--folds K | --test-share P]
                    automatic runs over a grid of settings (NAME: init-interval,
                    continuity (a limit or off), order, stop, threshold,
                    include-shapes (yes,no), max-steps (a count or none);
                    --grid repeatable, the last varying fastest), then the seeds,
                    then the folds; the other settings from the usual options.
                    One line per run, each written once it and those before it
                    are done: {"point":{..every setting..},"seed":s,"fold":i|null,
                    "learnings":n,"recognitions":m,"stopped":b,"rate":x,
                    "evaluation":{..}}, the same figures as auto --seed s (rate:
                    all entries) or that fold of crossval (rate: held out); then
                    one line per point: {"point":{..},"runs":n,"met_rule":k,
                    "rate":{"mean":..,"sd":..,"min":..,"max":..},
                    "median_recognitions":..}. The same bytes for any --threads.
                    --plan PLAN writes one task per line instead; --plan PLAN
                    --task I runs task I alone (anywhere the same files are):
                    {"sweep":id,"task":I,"tasks":N,"runs_per_point":R,"run":{..}};
                    --merge FILES.. gathers the tasks' lines into the sweep's
                    output (duplicates refused, missing tasks named)
  grey FILE         the grey levels of a BMP or PNG file (up to 4096 x 4096 pixels):
                    {"width":W,"height":H,"grey":"<two lower-case hex digits per
                    pixel, row-major from the top row>"}

Inputs (recognize, learn, evaluate, auto, analyse, report, crossval, sweep), in
this order:
  --class FILE      import FILE into the class list  } repeatable, in the order
  --shape FILE      import FILE into the shape list  } of the command line
  --classes DIR     import every *.bmp and *.png of DIR into the class list,
                    by file name
  --shapes DIR      import every *.bmp and *.png of DIR into the shape list,
                    by file name
  --dataset DIR     a labelled data set in place of the four above: each
                    sub-folder of DIR is a class named after it (in the order of
                    the folders' names), its images the class's examples by file
                    name; the class image is classe.bmp or classe.png, else the
                    first image, and is not an example. The shape list takes the
                    examples round-robin (shape j an example of class j mod N),
                    as many of each class as the smallest class has; every
                    command's object then ends with "left_out":[{"class":name,
                    "examples":n},..], every class listed
  --idx-images FILE --idx-labels FILE
                    the same from MNIST-format files, plain or gzip: the labels
                    are the classes ("0".."9", in the order of their values),
                    entries are named label-place ("7-000042"), grey = 255 -
                    value, the class image is each label's first example
  --per-class N     at most N examples of each class in the shape list
  --prototype first|mean
                    the class image: as above (default), or the mean grey of the
                    class's examples, every image then an example, named
                    after the class followed by (moyenne)
  --ann FILE        then load the network from FILE and evaluate, as the window's
                    "charger ANN" does (same class count and image size needed)
  --seed N          seed of the random source, 0..4294967295 (default: the clock);
                    applied before the imports, which draw the new neurons' weights
  --threads N       threads for evaluations, large recognitions and repeated
                    runs, 1..1024 (default: the hardware's); 1 runs everything
                    on one thread, and every count gives the same results

The window's fields (numbers with a point as the decimal separator):
  --init-interval R the init interval (default 0.1)
  --continuity L    tick the continuity option with limit L (default: unticked,
                    limit 0.5)
  --include-shapes  tick "inclure formes"; it counts only while the number of
                    shapes is a multiple of the number of classes

Options of learn, evaluate and auto:
  --save-ann FILE   save the network to FILE at the end

Options of auto (and crossval, and report with --folds):
  --order sequential|restart   "sequentiel" (default) or "suiv. si prec."
  --stop correct|margin        "justes" (default) or "ecart 2° >"
  --threshold P     the margin of "ecart 2° >", in percent (default 5)
  --no-init         keep the weights (default: draw them again first)
  --max-steps N     stop the run as a press of "stop" handled during step N would:
                    step N completes and is counted (default: no limit)
  --repeat N        N runs (N up to 1000000) from the seeds S, S+1, ... (S: --seed,
                    default 1), each the run that --seed s alone gives, side by side
                    on the --threads threads:
                    {"runs":[{"seed":s,"learnings":n,"recognitions":m,
                    "stopped":b,"evaluation":{..}},...],"summary":{"runs":N,
                    "met_rule":k,"median_recognitions":x}}; met_rule counts the
                    runs that ended by their rule, not by --max-steps; the median
                    is over every run. Not with --save-ann; no progress line.
                    Each run is written as soon as it and those before it are
                    done, and not kept: the memory stays that of a few runs
  A line of progress is shown on stderr while a run goes on, when stderr is a
  terminal.

Exit codes:
  0  done
  1  rejected input or an error while working: the message the window would show
     (for instance "images must have the same size", "image too big",
     "il faut 4 classes", an unreadable file or a field that is not a number),
     on one line of stderr, after the image's path when an image is refused;
     nothing is printed on stdout, but for the runs of --repeat written before
     the error (their line then ends unfinished)
  2  wrong command line: unknown command or option, a missing or malformed value
     of --seed, --toward, --max-steps, --order or --stop, an entry or a class K
     that does not exist

  --help, -h        this text
)";

}  // namespace formes::cli
