// The single-page forms keep the objects and lines the tool has always printed;
// the batch form adds where the page came from and what happened to it.
#include "page_json.h"

#include <algorithm>
#include <cstdio>

#include "commands.h"

using quillet::PageReport;
using quillet::PageResult;
using quillet::Status;

namespace {

// Turns one finished PageReport into a JSON object, a human line or an exit code, without running
// the engine or printing anything. PageJson, PageLine and PageExitCode share no state and can be
// called in any order. Each first deals with pages that have no result to show, then switches on
// the command, because detect, erase and match read different parts of the same PageResult. The
// helpers above them keep the line and ranking layout and the idea of a failed page the same
// wherever they are used.
nlohmann::json LinesJson(const std::vector<quillet::Line>& lines) {
    nlohmann::json arr = nlohmann::json::array();
    for (const quillet::Line& l : lines)
        arr.push_back({{"x1", l.x1}, {"y1", l.y1}, {"x2", l.x2}, {"y2", l.y2},
                       {"angle", l.angle}, {"width", l.width}, {"quality", l.quality}});
    return arr;
}

// `count` is only an upper limit: three ranked templates with a count of 5 give three entries. The
// order of r.ranking is kept as it comes, with no sorting here.
nlohmann::json RankingJson(const PageResult& r, size_t count) {
    nlohmann::json arr = nlohmann::json::array();
    for (size_t i = 0; i < r.ranking.size() && i < count; ++i)
        arr.push_back({{"id", r.ranking[i].id}, {"score", r.ranking[i].score}});
    return arr;
}

// Where the page lies in the best template's frame, or null when the page
// matches no template (as its "id" is null) or the transform was not found.
nlohmann::json RegistrationJson(const PageResult& r) {
    const quillet::Registration& g = r.registration;
    if (r.status == Status::kNoMatch || r.ranking.empty() || !g.found) return nlohmann::json();
    return {{"rotation", g.rotation}, {"scale", g.scale},       {"shift_x", g.shiftX},
            {"shift_y", g.shiftY},    {"residual", g.residual}, {"paired_lines", g.pairedLines},
            {"agreement", g.agreement}};
}

// The page's name in messages: the file, with the page when the file has several.
std::string PageName(const PageReport& rep) {
    // A single-page file goes by its bare name, while the second page of three reads "a.tif page
    // 2/3".
    if (rep.pageCount <= 1) return rep.file;
    return rep.file + " page " + std::to_string(rep.page) + "/" + std::to_string(rep.pageCount);
}

// What the page was processed with: the preset, the profile file (null when
// none) and the resolution with where it came from.
void AddSettings(const PageResult& r, nlohmann::json& j) {
    j["preset"] = r.preset;
    j["profile"] = r.profilePath.empty() ? nlohmann::json(nullptr) : nlohmann::json(r.profilePath);
    j["dpi"] = r.dpi;
    j["dpi_source"] = quillet::DpiSourceName(r.dpiSource);
}

// The same for a human line: "preset ocr, profile none, 300 dpi (file)".
std::string SettingsText(const PageResult& r) {
    const std::string profile = r.profilePath.empty() ? "none" : "'" + r.profilePath + "'";
    return "preset " + r.preset + ", profile " + profile + ", " + std::to_string(r.dpi) + " dpi (" +
           quillet::DpiSourceName(r.dpiSource) + ")";
}

std::string ResultLine(const PageReport& rep, PageCommand command, bool batch, int top);

}  // namespace

bool PageFailed(const PageReport& rep) {
    const Status s = rep.result.status;
    return !rep.skipped && !rep.withheld && s != Status::kOk && s != Status::kNothingFound && s != Status::kNoMatch;
}

PageOutcome OutcomeOf(const PageReport& rep, PageCommand command) {
    if (rep.skipped) return PageOutcome::kSkipped;
    if (rep.withheld) return PageOutcome::kWithheld;
    if (PageFailed(rep)) return PageOutcome::kFailed;
    return PageExitCode(rep, command) == kExitNothingFound ? PageOutcome::kNothingFound : PageOutcome::kDone;
}

std::string StatusText(const PageReport& rep, PageCommand command) {
    switch (OutcomeOf(rep, command)) {
        case PageOutcome::kSkipped: return "skipped";
        case PageOutcome::kWithheld: return "not written";
        case PageOutcome::kNothingFound:
            return rep.result.status == Status::kNoMatch ? "no_match" : "nothing found";
        case PageOutcome::kFailed:
        case PageOutcome::kDone: break;
    }
    return quillet::StatusName(rep.result.status);
}

nlohmann::json PageJson(const PageReport& rep, PageCommand command, bool batch, int top) {
    const PageResult& r = rep.result;
    nlohmann::json j = nlohmann::json::object();
    if (batch) {
        j["file"] = rep.file;
        j["page"] = rep.page;
        j["status"] = StatusText(rep, command);
        if (!r.reason.empty()) j["reason"] = r.reason;
        if (!rep.output.empty()) j["output"] = rep.output;
        if (!rep.overlay.empty()) j["overlay"] = rep.overlay;
        if (rep.skipped || PageFailed(rep)) return j;
    }
    switch (command) {
        case PageCommand::kDetect:
            j["width"] = r.width;
            j["height"] = r.height;
            j["skew"] = r.skew;
            j["time_ms"] = r.times.TotalMs();
            j["horizontal"] = LinesJson(r.horizontal);
            j["vertical"] = LinesJson(r.vertical);
            break;
        case PageCommand::kErase:
            j["skew"] = r.skew;
            j["horizontal"] = r.horizontal.size();
            j["vertical"] = r.vertical.size();
            j["erased"] = r.erased;
            j["time_ms"] = r.times.TotalMs();
            j["width"] = r.width;
            j["height"] = r.height;
            j["horizontal_lines"] = LinesJson(r.horizontal);
            j["vertical_lines"] = LinesJson(r.vertical);
            if (!r.ranking.empty()) {
                // A page that matches no template names none.
                j["id"] = r.status == Status::kNoMatch ? nlohmann::json() : nlohmann::json(r.Best().id);
                j["score"] = r.Best().score;
                j["ranking"] = RankingJson(r, r.ranking.size());
                j["registration"] = RegistrationJson(r);
            }
            break;
        case PageCommand::kMatch:
            j["id"] = r.status == Status::kNoMatch || r.ranking.empty() ? nlohmann::json() : nlohmann::json(r.Best().id);
            j["score"] = r.Best().score;
            j["time_ms"] = r.times.TotalMs();
            if (top > 1) j["ranking"] = RankingJson(r, static_cast<size_t>(top));
            j["registration"] = RegistrationJson(r);
            if (r.status == Status::kNoMatch && !batch) {
                j["status"] = quillet::StatusName(r.status);
                j["reason"] = r.reason;
            }
            break;
    }
    AddSettings(r, j);
    return j;
}

std::string PageLine(const PageReport& rep, PageCommand command, bool batch, int top) {
    std::string line = ResultLine(rep, command, batch, top);
    if (line.empty() || rep.skipped) return line;
    // On the first line: match's further templates follow on lines of their own.
    return line.insert(std::min(line.find('\n'), line.size()), "; " + SettingsText(rep.result));
}

namespace {

std::string ResultLine(const PageReport& rep, PageCommand command, bool batch, int top) {
    const PageResult& r = rep.result;
    const std::string name = batch ? PageName(rep) : rep.file;
    char text[512];
    if (rep.skipped) return rep.page == 0 ? std::string() : name + ": skipped, '" + rep.output + "' is there already";
    if (PageFailed(rep)) return std::string();
    if (rep.withheld) return name + ": not written";
    switch (command) {
        case PageCommand::kDetect:
            if (!r.detected) return name + ": no frame detected";
            std::snprintf(text, sizeof text, ": %dx%d, %zu horizontal and %zu vertical lines, skew %.5f rad, %.1f ms",
                          r.width, r.height, r.horizontal.size(), r.vertical.size(), r.skew, r.times.TotalMs());
            return name + text;
        case PageCommand::kErase:
            std::snprintf(text, sizeof text, ": %zu horizontal and %zu vertical lines, %d erased, skew %.5f rad, %.1f ms -> ",
                          r.horizontal.size(), r.vertical.size(), r.erased, r.skew, r.times.TotalMs());
            return name + text + rep.output;
        case PageCommand::kMatch: {
            const quillet::TemplateScore best = r.Best();
            std::string line;
            // Without a match the ranking is listed from its first; with one, the best is the first line.
            size_t first = 0;
            if (r.status != Status::kNoMatch && best.score > 0.0) {
                std::snprintf(text, sizeof text, ": template %d, score %.4f", best.id, best.score);
                line = name + text;
                first = 1;
            } else {
                line = name + ": no template matches";
            }
            for (size_t i = first; i < r.ranking.size() && i < static_cast<size_t>(top); ++i) {
                std::snprintf(text, sizeof text, "\n  %zu. template %d, score %.4f", i + 1, r.ranking[i].id,
                              r.ranking[i].score);
                line += text;
            }
            return line;
        }
    }
    return std::string();
}

}  // namespace

int PageExitCode(const PageReport& rep, PageCommand command) {
    if (rep.skipped || rep.withheld) return kExitDone;
    const PageResult& r = rep.result;
    switch (r.status) {
        case Status::kBadOptions: return kExitUsage;
        case Status::kFileError:
        case Status::kPageTooLarge:
        case Status::kBadPage:
        case Status::kOutOfMemory: return kExitFile;
        case Status::kNoMatch: return kExitNothingFound;
        case Status::kNothingFound:
        case Status::kOk: break;
    }
    switch (command) {
        case PageCommand::kDetect: return r.status == Status::kOk ? kExitDone : kExitNothingFound;
        case PageCommand::kErase: return r.erased > 0 ? kExitDone : kExitNothingFound;
        case PageCommand::kMatch: return r.Best().score > 0.0 ? kExitDone : kExitNothingFound;
    }
    return kExitDone;
}
