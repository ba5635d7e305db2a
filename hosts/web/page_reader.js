// For screen readers: the lesson's text, row by row, in a live region. Only
// the rows that changed are replaced, so that a screen reader reads what is
// new.
'use strict';

class PageReader {
  /**
   * @param {HTMLElement} lines the live region
   * @param {(row: string) => void} onPromptRow told of the prompt's row
   */
  constructor(lines, onPromptRow) {
    /** @private */
    this.lines = lines;
    /** @private */
    this.onPromptRow = onPromptRow;
  }

  /**
   * Shows the screen's text.
   * @param {string} text its rows, separated by line feeds
   */
  showText(text) {
    const rows = text.split('\n');
    this.onPromptRow(rows[GaikakuConstants.promptRow] || '');
    const { lines } = this;
    while (lines.children.length < rows.length) lines.appendChild(document.createElement('div'));
    rows.forEach((row, i) => {
      const line = lines.children[i];
      const words = row.trim();
      if (line.textContent !== words) line.textContent = words;
    });
  }
}
