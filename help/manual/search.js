// Looks up the words of the address's "q" in every page of the manual. The pages' text comes
// from search-index.js, made with the manual, so the search works without a network.
"use strict";

// Words that say nothing about what is wanted ("how do I print a course").
const commonWords = new Set(["a", "an", "and", "are", "can", "do", "does", "for", "how", "i", "in", "is", "it",
    "me", "my", "of", "on", "or", "the", "to", "what", "when", "where", "which", "why", "with"]);

// The words looked for: the telling ones, or all of them when none is telling.
function wordsOf(text) {
    const words = text.toLowerCase().split(/\s+/).filter(function (word) { return word.length > 0; });
    const telling = words.filter(function (word) { return !commonWords.has(word); });
    return telling.length > 0 ? telling : words;
}

function occurrences(text, word) {
    let count = 0;
    for (let at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + word.length))
        ++count;
    return count;
}

// Every page that mentions at least one of the words: those holding the most of the words
// first, then those that mention them most often. A word in the title counts for ten in the text.
function findPages(words) {
    const found = [];
    for (const page of manualPages) {
        const title = page.title.toLowerCase();
        const text = page.text.toLowerCase();
        let matched = 0;
        let hits = 0;
        for (const word of words) {
            const count = 10 * occurrences(title, word) + occurrences(text, word);
            if (count > 0)
                ++matched;
            hits += count;
        }
        if (matched > 0)
            found.push({page: page, matched: matched, hits: hits});
    }
    found.sort(function (a, b) { return b.matched - a.matched || b.hits - a.hits; });
    return found;
}

// A line of the page's text around the first word found in it.
function excerpt(page, words) {
    const text = page.text;
    const lower = text.toLowerCase();
    const places = words.map(function (word) { return lower.indexOf(word); }).filter(function (at) { return at >= 0; });
    const at = places.length > 0 ? Math.min.apply(null, places) : 0;
    // Whole words only at both ends.
    let start = Math.max(0, at - 80);
    if (start > 0)
        start = text.indexOf(" ", start) + 1;
    let end = Math.min(text.length, at + 160);
    if (end < text.length && text.lastIndexOf(" ", end) > at)
        end = text.lastIndexOf(" ", end);
    return (start > 0 ? "..." : "") + text.slice(start, end) + (end < text.length ? "..." : "");
}

function showResults(query) {
    const words = wordsOf(query);
    const summary = document.getElementById("summary");
    const list = document.getElementById("results");
    if (words.length === 0)
        return;
    const found = findPages(words);
    const quoted = "\u201c" + query + "\u201d";
    document.title = "Search the manual: " + query;
    const whole = found.filter(function (entry) { return entry.matched === words.length; }).length;
    if (found.length === 0)
        summary.textContent = "No page of the manual mentions " + quoted + ". Try another word for it.";
    else if (whole === 0)
        summary.textContent = "No page mentions all of " + quoted + "; these mention some of its words:";
    else
        summary.textContent = whole + (whole === 1 ? " page mentions " : " pages mention ") + quoted
            + (whole < found.length ? ", then pages that mention some of its words:" : ":");
    for (const entry of found) {
        const item = document.createElement("li");
        const link = document.createElement("a");
        link.href = entry.page.file;
        link.textContent = entry.page.title;
        const line = document.createElement("p");
        line.textContent = excerpt(entry.page, words);
        item.appendChild(link);
        item.appendChild(line);
        list.appendChild(item);
    }
}

window.addEventListener("DOMContentLoaded", function () {
    const query = new URLSearchParams(window.location.search).get("q") || "";
    document.getElementById("words").value = query;
    if (typeof manualPages === "undefined") {
        document.getElementById("summary").textContent =
            "The manual's index (search-index.js) is missing, so it cannot be searched. Install Kestrova again.";
        return;
    }
    showResults(query);
});
