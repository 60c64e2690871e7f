// The script builds every element with textContent and attributes, never from
// markup, so that file names and reasons are shown as they are. The view (status
// filter, name filter, order, list page, open page) lives in the address's
// fragment, so that the browser's back button and a bookmark keep it.
#include "pipeline/report_page.h"

namespace quillet {
namespace {

const char kPage[] = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Quillet batch report</title>
<style>
:root { --failed: #b3261e; --nothing: #9a5b00; --ok: #1e7b34; --skipped: #666; --line: #d9d9d9; }
* { box-sizing: border-box; }
body { margin: 0; font: 14px/1.4 system-ui, -apple-system, "Segoe UI", sans-serif; color: #1d1d1d; background: #f4f4f2; }
header.top { padding: 12px 20px; background: #24303c; color: #fff; }
header.top h1 { margin: 0 0 4px; font-size: 20px; font-weight: 600; }
#summary { margin: 0; color: #dfe6ec; }
#summary .incomplete { color: #ffcf70; font-weight: 600; }
main { padding: 8px 20px 40px; }
h2 { font-size: 16px; margin: 16px 0 8px; }
#problems table { border-collapse: collapse; background: #fff; width: 100%; font-size: 13px; }
#problems th, #problems td { border-bottom: 1px solid var(--line); padding: 3px 8px; text-align: left; vertical-align: top; }
#problems tbody tr { cursor: pointer; }
#problems .scroll { max-height: 40vh; overflow: auto; border: 1px solid var(--line); }
#problems thead th { position: sticky; top: 0; background: #fff; }
#problems tbody tr:hover { background: #eef3f8; }
#problems .more { margin: 6px 0; }
.controls { display: flex; flex-wrap: wrap; gap: 8px 16px; align-items: center; margin: 8px 0; }
.filters button { font: inherit; border: 1px solid #aab; background: #fff; padding: 3px 10px; border-radius: 14px; cursor: pointer; margin-right: 4px; }
.filters button[aria-pressed="true"] { background: #24303c; color: #fff; border-color: #24303c; }
.controls input, .controls select { font: inherit; padding: 2px 4px; }
.pager { display: flex; gap: 6px; align-items: center; margin: 8px 0; }
.pager button { font: inherit; padding: 2px 10px; cursor: pointer; }
.cards { display: grid; grid-template-columns: repeat(auto-fill, minmax(360px, 1fr)); gap: 10px; }
.card { background: #fff; border: 1px solid var(--line); border-left: 5px solid var(--ok); border-radius: 4px; padding: 8px; }
.card.g-failed { border-left-color: var(--failed); }
.card.g-nothing { border-left-color: var(--nothing); }
.card.g-skipped { border-left-color: var(--skipped); }
.card .head { display: flex; gap: 6px; align-items: baseline; margin-bottom: 6px; }
.card .name { font-weight: 600; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; flex: 1; }
.num { color: #777; font-variant-numeric: tabular-nums; }
.badge { font-size: 11px; text-transform: uppercase; letter-spacing: .03em; padding: 1px 6px; border-radius: 3px; color: #fff; background: var(--ok); white-space: nowrap; }
.badge.g-failed { background: var(--failed); } .badge.g-nothing { background: var(--nothing); } .badge.g-skipped { background: var(--skipped); }
.thumbs { display: flex; gap: 8px; cursor: pointer; }
.thumbs figure { margin: 0; }
.thumbs img, .thumbs .none { width: 160px; height: auto; border: 1px solid var(--line); display: block; background: #fafafa; }
.thumbs .none { height: 120px; display: flex; align-items: center; justify-content: center; color: #888; font-size: 12px; text-align: center; }
figcaption { font-size: 11px; color: #666; }
.figs { margin: 6px 0 0; color: #333; font-variant-numeric: tabular-nums; }
.reason { color: var(--failed); margin: 4px 0 0; word-break: break-word; }
.g-nothing .reason { color: var(--nothing); }
.links { margin: 4px 0 0; display: flex; gap: 12px; }
.links a, .links button { font: inherit; font-size: 13px; }
.links button { background: none; border: none; color: #0b57d0; cursor: pointer; padding: 0; text-decoration: underline; }
#detail { position: fixed; inset: 0; background: rgba(20, 24, 28, .55); display: flex; align-items: flex-start; justify-content: center; overflow: auto; padding: 30px 10px; }
#detail[hidden] { display: none; }
#detail .box { background: #fff; border-radius: 6px; padding: 16px 20px; max-width: 900px; width: 100%; }
#detail .bar { display: flex; gap: 8px; align-items: center; }
#detail .bar h2 { flex: 1; margin: 0; word-break: break-all; }
#detail .big { display: flex; gap: 12px; flex-wrap: wrap; margin: 12px 0; }
#detail .big figure { margin: 0; width: 400px; max-width: 100%; }
#detail .big img, #detail .big .none { width: 100%; height: auto; border: 1px solid var(--line); display: block; }
#detail .big .none { height: 200px; display: flex; align-items: center; justify-content: center; color: #888; }
#detail table { border-collapse: collapse; font-variant-numeric: tabular-nums; }
#detail th { text-align: left; padding: 2px 16px 2px 0; color: #555; font-weight: normal; vertical-align: top; }
#detail td { padding: 2px 0; word-break: break-all; }
.empty { color: #666; padding: 20px 0; }
</style>
</head>
<body data-state="loading">
<header class="top"><h1>Batch report</h1><p id="summary">Reading the page records&hellip;</p></header>
<main>
<section id="problems" hidden>
<h2>Needs a look</h2>
<div class="scroll"><table><thead><tr><th>#</th><th>File</th><th>Page</th><th>Status</th><th>Reason</th></tr></thead><tbody></tbody></table></div>
<p class="more" hidden></p>
</section>
<section id="pages">
<h2>Pages</h2>
<div class="controls">
<div class="filters" role="group" aria-label="Status"></div>
<label>File <input id="search" type="search" placeholder="part of the path"></label>
<label>Order <select id="sort"></select></label>
</div>
<nav class="pager" aria-label="List pages"></nav>
<div class="cards" id="cards"></div>
<nav class="pager" aria-label="List pages"></nav>
</section>
</main>
<div id="detail" hidden role="dialog" aria-modal="true"><div class="box"></div></div>
<noscript><p>This report needs JavaScript: it reads the page records from the folder data/.</p></noscript>
<script>
"use strict";
var QR = (function () {
  var PER_PAGE = 100, PROBLEM_ROWS = 100;
  var FILTERS = [["all", "All"], ["problems", "Failed or nothing found"], ["failed", "Failed"],
                 ["nothing", "Nothing found"], ["ok", "OK"], ["skipped", "Skipped"]];
  var RANK = { failed: 0, nothing: 1, ok: 2, skipped: 3 };
  function lines(r) { return (r.h || 0) + (r.v || 0); }
  function num(v, missing) { return typeof v === "number" ? v : missing; }
  var SORTS = [
    ["problems", "Problems first", function (a, b) { return RANK[a.g] - RANK[b.g]; }],
    ["input", "Input order", function () { return 0; }],
    ["file", "File name", function (a, b) { return a.f < b.f ? -1 : a.f > b.f ? 1 : a.p - b.p; }],
    ["fewest", "Fewest lines", function (a, b) { return lines(a) - lines(b); }],
    ["most", "Most lines", function (a, b) { return lines(b) - lines(a); }],
    ["skew", "Largest skew", function (a, b) { return Math.abs(num(b.sk, 0)) - Math.abs(num(a.sk, 0)); }],
    ["erased", "Fewest erased", function (a, b) { return num(a.e, -1) - num(b.e, -1); }],
    ["score", "Lowest score", function (a, b) { return num(a.sc, 2) - num(b.sc, 2); }],
    ["slowest", "Slowest", function (a, b) { return num(b.ms, -1) - num(a.ms, -1); }]
  ];
  var summary = null, chunks = [], missing = 0, records = [], byNumber = {};
  var state = { filter: "all", sort: "problems", q: "", page: 1, open: 0 };
  var cache = { key: "", list: [] };

  function $(sel, root) { return (root || document).querySelector(sel); }
  function el(tag, attrs, text) {
    var e = document.createElement(tag);
    for (var k in attrs || {}) e.setAttribute(k, attrs[k]);
    if (text !== undefined && text !== null) e.textContent = String(text);
    return e;
  }
  function pad(n, w) { var s = String(n); while (s.length < w) s = "0" + s; return s; }
  function thumb(r, which) { return "thumbs/" + pad(r.n, 6) + (which === "b" ? "-b.png" : "-a.png"); }
  function baseName(path) { var i = path.lastIndexOf("/"); return i < 0 ? path : path.slice(i + 1); }
  function plural(n, one, many) { return n.toLocaleString("en") + " " + (n === 1 ? one : many); }
  function degrees(rad) { return (rad * 180 / Math.PI).toFixed(2) + "\u00b0"; }
  function statusText(r) { return r.g === "nothing" ? r.s : r.g === "failed" ? "failed: " + r.s : r.s; }

  function matches(r, filter) {
    if (filter === "all") return true;
    if (filter === "problems") return r.g === "failed" || r.g === "nothing";
    return r.g === filter;
  }
  function currentList() {
    var key = state.filter + "\u0000" + state.sort + "\u0000" + state.q;
    if (cache.key === key) return cache.list;
    var q = state.q.toLowerCase(), list = [];
    for (var i = 0; i < records.length; ++i) {
      var r = records[i];
      if (matches(r, state.filter) && (!q || r.f.toLowerCase().indexOf(q) >= 0)) list.push(r);
    }
    var cmp = SORTS[0][2];
    for (var s = 0; s < SORTS.length; ++s) if (SORTS[s][0] === state.sort) cmp = SORTS[s][2];
    list.sort(function (a, b) { return cmp(a, b) || a.n - b.n; });
    cache = { key: key, list: list };
    return list;
  }

  // The view in the address's fragment: #filter=failed&sort=slowest&q=abc&page=2&open=17
  function readHash() {
    var fresh = { filter: "all", sort: "problems", q: "", page: 1, open: 0 };
    location.hash.replace(/^#/, "").split("&").forEach(function (part) {
      var i = part.indexOf("=");
      if (i < 0) return;
      var k = part.slice(0, i), v = decodeURIComponent(part.slice(i + 1));
      if (k === "page" || k === "open") fresh[k] = Math.max(0, parseInt(v, 10) || 0);
      else if (k in fresh) fresh[k] = v;
    });
    if (!FILTERS.some(function (f) { return f[0] === fresh.filter; })) fresh.filter = "all";
    if (!SORTS.some(function (s) { return s[0] === fresh.sort; })) fresh.sort = "problems";
    fresh.page = Math.max(1, fresh.page);
    state = fresh;
  }
  function go(change) {
    var next = {};
    for (var k in state) next[k] = state[k];
    for (k in change) next[k] = change[k];
    var parts = [];
    if (next.filter !== "all") parts.push("filter=" + next.filter);
    if (next.sort !== "problems") parts.push("sort=" + next.sort);
    if (next.q) parts.push("q=" + encodeURIComponent(next.q));
    if (next.page > 1) parts.push("page=" + next.page);
    if (next.open) parts.push("open=" + next.open);
    var hash = parts.length ? "#" + parts.join("&") : "";
    if (hash === location.hash || (hash === "" && location.hash === "")) { state = next; render(); }
    else if (hash === "") { history.pushState(null, "", location.pathname + location.search); readHash(); render(); }
    else location.hash = hash;
  }

  function counts() {
    var c = { all: records.length, problems: 0, failed: 0, nothing: 0, ok: 0, skipped: 0 };
    records.forEach(function (r) { c[r.g]++; });
    c.problems = c.failed + c.nothing;
    return c;
  }

  function renderSummary(c) {
    var p = $("#summary");
    p.textContent = "";
    var text = plural(c.all, "page", "pages") + ": " + c.ok.toLocaleString("en") + " ok, " +
      c.failed.toLocaleString("en") + " failed, " + c.nothing.toLocaleString("en") + " with nothing found, " +
      c.skipped.toLocaleString("en") + " skipped";
    if (summary && summary.complete && typeof summary.seconds === "number")
      text += " \u00b7 " + summary.seconds.toFixed(1) + " s";
    if (summary && summary.started) text += " \u00b7 started " + summary.started;
    p.appendChild(document.createTextNode(text));
    if (!summary || !summary.complete)
      p.appendChild(el("span", { "class": "incomplete" }, " \u00b7 incomplete: the run stopped or is still going"));
    if (missing) p.appendChild(el("span", { "class": "incomplete" }, " \u00b7 " + missing + " record files could not be read"));
  }

  function renderProblems() {
    var sec = $("#problems"), body = $("tbody", sec), more = $(".more", sec);
    var list = records.filter(function (r) { return r.g === "failed" || r.g === "nothing"; });
    list.sort(function (a, b) { return RANK[a.g] - RANK[b.g] || a.n - b.n; });
    sec.hidden = list.length === 0;
    body.textContent = "";
    list.slice(0, PROBLEM_ROWS).forEach(function (r) {
      var tr = el("tr", { "data-n": r.n, "class": "g-" + r.g });
      tr.appendChild(el("td", { "class": "num" }, r.n));
      tr.appendChild(el("td", { title: r.f }, r.f));
      tr.appendChild(el("td", null, r.p ? r.p + "/" + r.pc : "\u2013"));
      tr.appendChild(el("td", null, statusText(r)));
      tr.appendChild(el("td", null, r.r || ""));
      tr.addEventListener("click", function () { go({ open: r.n }); });
      body.appendChild(tr);
    });
    more.hidden = list.length <= PROBLEM_ROWS;
    more.textContent = "";
    if (list.length > PROBLEM_ROWS) {
      more.appendChild(document.createTextNode("and " + (list.length - PROBLEM_ROWS).toLocaleString("en") + " more: "));
      var a = el("a", { href: "#filter=problems" }, "show them all below");
      more.appendChild(a);
    }
  }

  function renderControls(c) {
    var box = $(".filters");
    box.textContent = "";
    FILTERS.forEach(function (f) {
      var b = el("button", { type: "button", "data-filter": f[0], "aria-pressed": String(state.filter === f[0]) },
                 f[1] + " (" + c[f[0]].toLocaleString("en") + ")");
      b.addEventListener("click", function () { go({ filter: f[0], page: 1 }); });
      box.appendChild(b);
    });
    $("#sort").value = state.sort;
    if (document.activeElement !== $("#search")) $("#search").value = state.q;
  }

  function renderPager(list, pages) {
    document.querySelectorAll(".pager").forEach(function (nav) {
      nav.textContent = "";
      if (!list.length) return;
      var first = (state.page - 1) * PER_PAGE;
      function button(label, page, name) {
        var b = el("button", { type: "button", "data-go": name }, label);
        b.disabled = page < 1 || page > pages || page === state.page;
        b.addEventListener("click", function () { go({ page: page }); window.scrollTo(0, $("#pages").offsetTop); });
        nav.appendChild(b);
      }
      button("\u00ab first", 1, "first");
      button("\u2039 previous", state.page - 1, "previous");
      nav.appendChild(el("span", { "class": "where" }, "list page " + state.page + " of " + pages + " \u00b7 pages " +
        (first + 1).toLocaleString("en") + "\u2013" + Math.min(first + PER_PAGE, list.length).toLocaleString("en") +
        " of " + list.length.toLocaleString("en")));
      button("next \u203a", state.page + 1, "next");
      button("last \u00bb", pages, "last");
    });
  }

  function picture(r, which, cls) {
    var size = which === "b" ? r.tb : r.ta;
    if (!size) return el("div", { "class": "none" }, r.g === "skipped" ? "skipped" : "no picture");
    return el("img", { src: thumb(r, which), width: size[0], height: size[1], loading: "lazy",
                       alt: (which === "b" ? "found lines on " : "cleaned ") + baseName(r.f), "class": cls || "" });
  }
  function figures(r) {
    if (typeof r.h !== "number") return "";
    var parts = [r.h + " horizontal", r.v + " vertical", r.e + " erased", "skew " + degrees(r.sk || 0)];
    if (typeof r.id === "number") parts.push("template " + r.id + " (" + r.sc.toFixed(4) + ")");
    parts.push(r.w + "\u00d7" + r.ht + " px, " + r.dpi + " dpi", r.ms.toFixed(0) + " ms");
    return parts.join(" \u00b7 ");
  }
  function links(r, box) {
    if (r.o && (r.g === "ok" || r.g === "nothing" || r.g === "skipped"))
      box.appendChild(el("a", { href: r.o, "class": "output", title: r.op }, "cleaned file"));
    if (r.ov && (r.g === "ok" || r.g === "nothing")) box.appendChild(el("a", { href: r.ov, "class": "overlay" }, "full-size overlay"));
  }

  function card(r) {
    var c = el("article", { "class": "card g-" + r.g, id: "p" + r.n, "data-n": r.n });
    var head = el("div", { "class": "head" });
    head.appendChild(el("span", { "class": "badge g-" + r.g }, r.g === "nothing" ? r.s : r.g === "failed" ? "failed" : r.s));
    head.appendChild(el("span", { "class": "num" }, "#" + r.n));
    head.appendChild(el("span", { "class": "name", title: r.f }, baseName(r.f)));
    if (r.pc > 1) head.appendChild(el("span", { "class": "num" }, "p. " + r.p + "/" + r.pc));
    c.appendChild(head);
    var th = el("div", { "class": "thumbs", title: "open" });
    [["b", "before: found lines"], ["a", "after: cleaned"]].forEach(function (w) {
      var f = el("figure");
      f.appendChild(picture(r, w[0]));
      f.appendChild(el("figcaption", null, w[1]));
      th.appendChild(f);
    });
    th.addEventListener("click", function () { go({ open: r.n }); });
    c.appendChild(th);
    var figs = figures(r);
    if (figs) c.appendChild(el("p", { "class": "figs" }, figs));
    if (r.r && r.g !== "ok") c.appendChild(el("p", { "class": "reason" }, r.r));
    var l = el("p", { "class": "links" });
    links(r, l);
    var open = el("button", { type: "button", "class": "open" }, "details");
    open.addEventListener("click", function () { go({ open: r.n }); });
    l.appendChild(open);
    c.appendChild(l);
    return c;
  }

  function renderCards(list) {
    var box = $("#cards");
    box.textContent = "";
    if (!list.length) { box.appendChild(el("p", { "class": "empty" }, "No pages match.")); return; }
    var first = (state.page - 1) * PER_PAGE, frag = document.createDocumentFragment();
    list.slice(first, first + PER_PAGE).forEach(function (r) { frag.appendChild(card(r)); });
    box.appendChild(frag);
  }

  function row(table, label, value, cls) {
    var tr = el("tr");
    tr.appendChild(el("th", null, label));
    var td = el("td", cls ? { "class": cls } : null);
    if (value instanceof Node) td.appendChild(value); else td.textContent = value;
    tr.appendChild(td);
    table.appendChild(tr);
  }
  function renderDetail(list) {
    var d = $("#detail"), box = $(".box", d), r = byNumber[state.open];
    if (!r) { d.hidden = true; return; }
    box.textContent = "";
    var bar = el("div", { "class": "bar" });
    bar.appendChild(el("span", { "class": "badge g-" + r.g }, r.s));
    bar.appendChild(el("h2", null, r.f + (r.pc > 1 ? " \u00b7 page " + r.p + " of " + r.pc : "")));
    var at = list.indexOf(r);
    [["\u2039 previous", at - 1, "previous"], ["next \u203a", at + 1, "next"]].forEach(function (b) {
      var btn = el("button", { type: "button", "data-go": b[2] }, b[0]);
      btn.disabled = at < 0 || b[1] < 0 || b[1] >= list.length;
      btn.addEventListener("click", function () { go({ open: list[b[1]].n, page: Math.floor(b[1] / PER_PAGE) + 1 }); });
      bar.appendChild(btn);
    });
    var close = el("button", { type: "button", "class": "close" }, "close");
    close.addEventListener("click", function () { go({ open: 0 }); });
    bar.appendChild(close);
    box.appendChild(bar);
    var big = el("div", { "class": "big" });
    [["b", "before: the page as the detector saw it, horizontal lines red, vertical blue"], ["a", "after: the cleaned page"]].forEach(function (w) {
      var f = el("figure");
      f.appendChild(picture(r, w[0], "big-" + w[0]));
      f.appendChild(el("figcaption", null, w[1]));
      big.appendChild(f);
    });
    box.appendChild(big);
    var t = el("table", { "class": "figures" });
    row(t, "Number in the report", "#" + r.n);
    row(t, "Status", statusText(r), "status");
    if (r.r) row(t, "Reason", r.r, "reason");
    if (typeof r.h === "number") {
      row(t, "Horizontal lines", r.h);
      row(t, "Vertical lines", r.v);
      row(t, "Lines erased", r.e);
      row(t, "Skew", degrees(r.sk || 0) + " (" + (r.sk || 0).toFixed(6) + " rad)");
      if (typeof r.id === "number") { row(t, "Best template", r.id); row(t, "Score", r.sc.toFixed(4)); }
      row(t, "Size", r.w + " \u00d7 " + r.ht + " pixels");
      row(t, "Resolution", r.dpi + " dpi");
      row(t, "Time", r.ms.toFixed(1) + " ms");
    }
    if (r.op) {
      var a = el("a", { href: r.o, "class": "output" }, r.op);
      row(t, "Cleaned file", a);
    }
    if (r.ov) row(t, "Full-size overlay", el("a", { href: r.ov, "class": "overlay" }, "open"));
    box.appendChild(t);
    d.hidden = false;
  }

  function render() {
    if (document.body.dataset.state === "loading") return;
    var c = counts(), list = currentList(), pages = Math.max(1, Math.ceil(list.length / PER_PAGE));
    if (state.page > pages) state.page = pages;
    renderSummary(c);
    renderProblems();
    renderControls(c);
    renderPager(list, pages);
    renderCards(list);
    renderDetail(list);
    QR.renderedMs = performance.now();
  }

  function loaded() {
    records = [].concat.apply([], chunks.filter(Boolean));
    records.forEach(function (r) { byNumber[r.n] = r; });
    document.body.dataset.state = "ready";
    readHash();
    render();
    QR.readyMs = performance.now();
  }

  function start() {
    var sort = $("#sort");
    SORTS.forEach(function (s) { sort.appendChild(el("option", { value: s[0] }, s[1])); });
    sort.addEventListener("change", function () { go({ sort: sort.value, page: 1 }); });
    var timer = 0;
    $("#search").addEventListener("input", function (ev) {
      clearTimeout(timer);
      timer = setTimeout(function () { go({ q: ev.target.value, page: 1 }); }, 200);
    });
    window.addEventListener("hashchange", function () { readHash(); render(); });
    window.addEventListener("popstate", function () { readHash(); render(); });
    $("#detail").addEventListener("click", function (ev) { if (ev.target.id === "detail") go({ open: 0 }); });
    document.addEventListener("keydown", function (ev) {
      if (ev.key === "Escape" && state.open) go({ open: 0 });
    });
  }

  return {
    start: start,
    // data/summary.js: the report's state and how many record files there are.
    summary: function (s) {
      summary = s;
      var n = s.chunks || 0, waiting = n;
      if (!n) { loaded(); return; }
      for (var i = 1; i <= n; ++i) {
        var tag = el("script", { src: "data/pages-" + pad(i, 5) + ".js" });
        tag.async = false;
        tag.onload = tag.onerror = function (ev) {
          if (ev.type === "error") missing++;
          if (--waiting === 0) loaded();
        };
        document.body.appendChild(tag);
      }
    },
    // data/pages-NNNNN.js: the records of list chunk k.
    pages: function (k, list) { chunks[k] = list; },
    noData: function () {
      document.body.dataset.state = "nodata";
      $("#summary").textContent = "No page records: data/summary.js is missing (the batch has not started writing yet?).";
    }
  };
})();
QR.start();
</script>
<script src="data/summary.js" onerror="QR.noData()"></script>
</body>
</html>
)html";

}  // namespace

const char* ReportIndexPage() { return kPage; }

}  // namespace quillet
