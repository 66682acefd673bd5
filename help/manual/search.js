// Looks up the words of the address's "q" in every page of the manual. The pages' text comes
// from search-index.js, made with the manual, so the search works without a network.
"use strict";

function wordsOf(text) {
    return text.toLowerCase().split(/\s+/).filter(function (word) { return word.length > 0; });
}

function occurrences(text, word) {
    let count = 0;
    for (let at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + word.length))
        ++count;
    return count;
}

// The pages holding every word, those that mention them most first; a word in the title
// counts for ten in the text.
function findPages(words) {
    const found = [];
    for (const page of manualPages) {
        const title = page.title.toLowerCase();
        const text = page.text.toLowerCase();
        let score = 0;
        let all = true;
        for (const word of words) {
            const hits = 10 * occurrences(title, word) + occurrences(text, word);
            if (hits === 0) {
                all = false;
                break;
            }
            score += hits;
        }
        if (all)
            found.push({page: page, score: score});
    }
    found.sort(function (a, b) { return b.score - a.score; });
    return found.map(function (entry) { return entry.page; });
}

// A line of the page's text around the first word found in it.
function excerpt(page, words) {
    const text = page.text;
    const at = Math.max(0, text.toLowerCase().indexOf(words[0]));
    const start = Math.max(0, at - 80);
    const end = Math.min(text.length, at + 160);
    return (start > 0 ? "..." : "") + text.slice(start, end) + (end < text.length ? "..." : "");
}

function showResults(query) {
    const words = wordsOf(query);
    const summary = document.getElementById("summary");
    const list = document.getElementById("results");
    if (words.length === 0)
        return;
    const pages = findPages(words);
    document.title = "Search the manual: " + query;
    summary.textContent = pages.length === 0
        ? "No page of the manual mentions \u201c" + query + "\u201d. Try fewer words or another word for it."
        : pages.length + (pages.length === 1 ? " page mentions " : " pages mention ") + "\u201c" + query + "\u201d:";
    for (const page of pages) {
        const item = document.createElement("li");
        const link = document.createElement("a");
        link.href = page.file;
        link.textContent = page.title;
        const line = document.createElement("p");
        line.textContent = excerpt(page, words);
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
