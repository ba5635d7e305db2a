// The class at a glance: how many figures closed and how many did not, and
// the sums of exterior angles the class found, with the number of students
// at each, counted from the rows the program made of the files (the rows of
// the class table), never from what the cards show. A whole turn or more
// (360 for a simple polygon, 720 and 1080 for stars) is a bar of its own;
// the other sums, which only figures left open reach, share one.
'use strict';

/**
 * One bar of the chart.
 * @typedef {object} ChartBar
 * @property {string} key what it stands for: 'closed', 'open', 'unread', 'sum:360', 'sum:other'
 * @property {'shape' | 'sum'} group
 * @property {string} label
 * @property {number} count
 */

/** The bar of the sums that are not whole turns. */
const kOtherSum = 'sum:other';

/** The degrees of a whole turn. */
const kFullTurnDegrees = 360;

/** @type {Record<string, string>} The bars' labels but those of the whole turns. */
const kChartLabels = { closed: '閉じた', open: '閉じていない', unread: '読めない', [kOtherSum]: 'そのほか' };

const ClassChart = Object.freeze({
  /**
   * @param {CardResult} result
   * @returns {string} the key of its bar of the shapes
   */
  shapeOf(result) {
    if (!result.figure) return 'unread';
    return result.closed ? 'closed' : 'open';
  },

  /**
   * @param {CardResult} result a figure's result
   * @returns {string} the key of its bar of the sums
   */
  sumOf(result) {
    const sum = Number(result.sum);
    return sum !== 0 && sum % kFullTurnDegrees === 0 ? `sum:${result.sum}` : kOtherSum;
  },

  /**
   * The bars of a class: closed and open always, the files not read when
   * there are any, then one bar a sum, the smallest first, the rest last.
   * @param {CardResult[]} results the files drawn
   * @returns {ChartBar[]}
   */
  count(results) {
    /** @type {Map<string, number>} */
    const counts = new Map();
    for (const result of results) {
      const keys = result.figure ? [ClassChart.shapeOf(result), ClassChart.sumOf(result)] : ['unread'];
      for (const key of keys) counts.set(key, (counts.get(key) || 0) + 1);
    }
    /** @param {string} key */
    const rank = (key) => (key === kOtherSum ? Infinity : Number(key.slice(4)));
    const sums = [...counts.keys()].filter((k) => k.startsWith('sum:')).sort((a, b) => rank(a) - rank(b));
    const shapes = ['closed', 'open', ...(counts.has('unread') ? ['unread'] : [])];
    return [...shapes, ...sums].map((key) => ({
      key,
      group: key.startsWith('sum:') ? 'sum' : 'shape',
      label: kChartLabels[key] || `${key.slice(4)}°`,
      count: counts.get(key) || 0,
    }));
  },

  /**
   * @param {CardResult} result
   * @param {string | null} key the bar chosen, or null for all
   * @returns {boolean} whether the card of result is shown
   */
  shows(result, key) {
    if (key === null) return true;
    if (key.startsWith('sum:')) return result.figure && ClassChart.sumOf(result) === key;
    return ClassChart.shapeOf(result) === key;
  },

  /**
   * @param {ChartBar} bar
   * @returns {string} its count as the chart writes it: students, or files not read
   */
  countText(bar) {
    return `${bar.count} ${bar.key === 'unread' ? '枚' : '人'}`;
  },

  /**
   * @param {ChartBar[]} bars
   * @returns {string} the whole chart in one sentence, for a screen reader
   */
  sentence(bars) {
    /** @param {'shape' | 'sum'} group */
    const said = (group) =>
      bars
        .filter((b) => b.group === group)
        .map((b) => `${b.label}が ${ClassChart.countText(b)}`)
        .join('、');
    const sums = said('sum');
    return `形は、${said('shape')}。${sums ? `外角の和は、${sums}。` : ''}`;
  },
});

/**
 * The chart above the cards: its bars are buttons, one chosen at a time,
 * that show the cards of the bar only. It is drawn again at most once a
 * frame, however fast the cards come.
 */
class ChartView {
  /**
   * @param {(key: string | null) => void} onChoose told of the bar chosen, or null for all the cards
   */
  constructor(onChoose) {
    /** @private */
    this.element = /** @type {HTMLElement} */ (document.getElementById('class-chart'));
    /** @private */
    this.onChoose = onChoose;
    /** @type {string | null} The bar chosen. */
    this.chosen = null;
    /** @private @type {CardResult[]} */
    this.results = [];
    /** @private */
    this.due = false;
  }

  /**
   * Draws the chart of these results in the next frame.
   * @param {CardResult[]} results
   * @param {{ fresh?: boolean }} [how] fresh: a new class, no bar chosen
   */
  update(results, how = {}) {
    this.results = results;
    if (how.fresh) this.chosen = null;
    if (this.due) return;
    this.due = true;
    requestAnimationFrame(() => this.draw());
  }

  /** Draws the chart now, as it must be before the page is printed. */
  draw() {
    this.due = false;
    const bars = ClassChart.count(this.results);
    const most = Math.max(1, ...bars.map((b) => b.count));
    const focused = /** @type {HTMLElement | null} */ (document.activeElement);
    const refocus = focused && this.element.contains(focused) ? focused.dataset.bar : undefined;
    for (const group of this.element.querySelectorAll('.chart-bars')) {
      const own = bars.filter((b) => b.group === /** @type {HTMLElement} */ (group).dataset.group);
      group.replaceChildren(...own.map((bar) => this.button(bar, most)));
    }
    const title = /** @type {HTMLElement} */ (this.element.querySelector('.chart-title'));
    title.textContent = `クラスの図 ${this.results.length} 枚`;
    this.element.setAttribute('aria-label', `クラスのまとめ。${ClassChart.sentence(bars)}`);
    this.element.dataset.counted = String(this.results.length);
    const again = this.element.querySelector(`[data-bar="${refocus}"]`);
    if (again) /** @type {HTMLElement} */ (again).focus({ preventScroll: true });
  }

  /**
   * @private
   * @param {ChartBar} bar
   * @param {number} most the largest count, the full height of a bar
   * @returns {HTMLButtonElement}
   */
  button(bar, most) {
    const button = document.createElement('button');
    button.className = `bar ${bar.key.startsWith('sum:') ? 'sum' : bar.key}`;
    button.dataset.bar = bar.key;
    button.setAttribute('aria-pressed', String(this.chosen === bar.key));
    button.setAttribute('aria-label', `${bar.label}：${ClassChart.countText(bar)}`);
    ClassCards.span(button, 'count', ClassChart.countText(bar));
    const track = ClassCards.span(button, 'track', '');
    ClassCards.span(track, 'fill', '').style.height = `${Math.round((100 * bar.count) / most)}%`;
    ClassCards.span(button, 'label', bar.label);
    button.addEventListener('click', () => this.choose(bar.key));
    return button;
  }

  /**
   * @private
   * @param {string} key the bar chosen: chosen again, every card is shown
   */
  choose(key) {
    this.chosen = this.chosen === key ? null : key;
    this.draw();
    this.onChoose(this.chosen);
  }
}
