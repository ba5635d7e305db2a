// The class on paper: the chart on the first page, then the cards shown,
// twenty to a landscape A4 page (the page's print style). Each picture is
// printed in the program's ink palette, which it made with the card's
// screen (the screen's black the paper's white, white lines black), and
// put on the card only when the page is about to be printed: a class that
// is never printed costs no drawing.
'use strict';

const ClassPrint = Object.freeze({
  /**
   * Gives every card drawn its picture for paper, once.
   * @param {ClassCard[]} cards
   */
  prepare(cards) {
    for (const card of cards) {
      if (!card.result || !card.result.figure || !card.ink) continue;
      const { width, height } = card.result;
      const canvas = document.createElement('canvas');
      canvas.className = 'ink';
      canvas.width = width;
      canvas.height = height;
      const context = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d', { alpha: false }));
      context.putImageData(new ImageData(new Uint8ClampedArray(card.ink), width, height), 0, 0);
      card.frame.appendChild(canvas);
      // Its pixels are in the canvas now.
      card.ink = null;
    }
  },

  /**
   * Prints from the button, and makes the chart and the pictures ready for
   * paper however the printing starts (the browser's menu, Ctrl+P) while the
   * class view is shown.
   * @param {HTMLButtonElement} button
   * @param {ChartView} chart
   * @param {() => ClassCard[] | null} shownCards the cards, while the view is shown
   */
  attach(button, chart, shownCards) {
    const ready = () => {
      const cards = shownCards();
      if (!cards) return;
      chart.draw();
      ClassPrint.prepare(cards);
    };
    button.addEventListener('click', () => {
      ready();
      window.print();
    });
    window.addEventListener('beforeprint', ready);
  },
});
