/*
 * Scores the network on shapes it did not learn from and writes the figures as JSON. CrossValidate
 * checks that the shape list can be cut, gathers the settings of an automatic run and leaves the
 * learning to RunFolds; CrossValidationJson then renders the result, with FoldJson for each fold.
 * Computing, rendering and printing are separate functions, so the figures can be had without
 * being printed.
 */
#include "crossval_command.h"

#include "analysis_json.h"
#include "json_output.h"
#include "seeded_start.h"
#include "worker_pool.h"

namespace formes::cli {

CrossValidation CrossValidate(Session& session, const CliOptions& options) {
    const AnnModel& model = session.Model();
    // This must stay ahead of the next test, which divides by the number of classes.
    if (model.ClassCount == 0) throw InputRejected("cross-validation needs at least one class");
    // A round is one shape of each class: 12 shapes for 4 classes make 3 rounds, while 13 leave
    // one over and are refused. An empty shape list passes, as 0 rounds, and is left to
    // HoldOutProblem.
    if (model.ShapeCount % model.ClassCount != 0)
        throw InputRejected(
            "cross-validation needs whole rounds of shapes: " + std::to_string(model.ShapeCount) +
            " shapes for " + std::to_string(model.ClassCount) + " classes");
    HoldOut holdOut;
    // 0 means that --folds was not given.
    holdOut.folds = options.folds.value_or(0);
    // A share is rounded up to whole rounds: 0.25 of 10 rounds holds out the last 3.
    holdOut.testShare = options.testShare;
    // The returned text is the error message itself; no text means that the list can be cut as
    // asked. This is settled before any field is read or any fold learns.
    if (const std::optional<std::string> problem = HoldOutProblem(RoundCount(model), holdOut))
        throw UsageError(*problem);

    // The fields are read in the order a single automatic run reads them.
    FoldRunOptions run;
    run.prepare = SeededStart(session, options);
    run.run = session.AutoOptions();  // the shapes always take part in a fold's run
    run.maxSteps = options.maxSteps;
    run.continuity = [&session] { return session.ContinuityOption(); };
    // The session's seed is explicit: the caller made the clock's one so.
    return RunFolds(model, run, options.seed.value_or(1), holdOut, session.Pool(), options.fold);
}

std::string FoldJson(const FoldResult& fold) {
    // The held-out score is written in full, with its count, classes and confusion; for the
    // training shapes and the baseline only the rate is given.
    return JsonObject()
        .Field("fold", JsonInteger(fold.fold))
        .Field("train_shapes", JsonInteger(fold.trainShapes))
        .Field("test_shapes", JsonInteger(fold.testShapes))
        .Field("learnings", JsonInteger(fold.run.learnings))
        .Field("recognitions", JsonInteger(fold.run.recognitions))
        .Field("stopped", JsonBool(fold.run.stopped))
        .Field("test", JsonObject()
                           .Field("rate", RateJson(fold.test))
                           .Field("right", JsonInteger(fold.test.right))
                           .Field("per_class", PerClassJson(fold.testPerClass))
                           .Field("confusion", ConfusionJson(fold.testConfusion))
                           .Text())
        .Field("train_rate", RateJson(fold.train))
        .Field("baseline_rate", RateJson(fold.baseline))
        .Text();
}

std::string CrossValidationJson(const CrossValidation& result) {
    std::vector<std::string> folds;
    for (const FoldResult& fold : result.folds) folds.push_back(FoldJson(fold));
    const FoldsSummary& s = result.summary;
    // The outer "folds" is the array of folds, the one inside "summary" their number. The
    // deviation is that of the population: fold rates of 0.8 and 0.9 give a mean of 0.85 and an sd
    // of 0.05.
    return JsonObject()
        .Field("folds", JsonArray(folds))
        .Field("summary", JsonObject()
                              .Field("folds", JsonInteger(s.folds))
                              .Field("mean", JsonDouble(s.mean))
                              .Field("sd", JsonDouble(s.sd))
                              .Field("min", JsonDouble(s.min))
                              .Field("max", JsonDouble(s.max))
                              .Field("baseline_mean", JsonDouble(s.baselineMean))
                              .Text())
        .Text();
}

// The text is complete before the stream is touched, so a fold that throws leaves no partial
// object.
void RunCrossval(Session& session, const CliOptions& options, std::ostream& out) {
    out << CrossValidationJson(CrossValidate(session, options)) << '\n';
}

}  // namespace formes::cli
