// The shapes that pass between the page's modules, for the type checker
// (web/tsconfig.json); nothing here runs.

/**
 * One cell of the screen: ch is ' ' for a blank and '' for the right half of
 * a two-column character, whose first column has width 2 and the right half
 * 0; fg and bg are 0-7, -1 the default.
 * @typedef {object} Cell
 * @property {string} ch
 * @property {number} width
 * @property {number} fg
 * @property {number} bg
 * @property {boolean} underline
 * @property {boolean} blink
 */

/**
 * How a run of text looks: a cell's colours and attributes.
 * @typedef {Pick<Cell, 'fg' | 'bg' | 'underline' | 'blink'>} Look
 */

/**
 * The screen as the page draws it (window.pcScreen()): the cursor 1-based
 * [row, column] and 25 rows of 80 cells.
 * @typedef {object} Snapshot
 * @property {[number, number]} cursor
 * @property {Cell[][]} rows
 */

/**
 * The keys the screen takes next, each with what it means there: the key's
 * byte to its label.
 * @typedef {Map<number, string>} KeyOffer
 */

/**
 * A verdict's figures as kept: the local date and time with its offset from
 * UTC, then the figures as its screen shows them.
 * @typedef {object} KeptRecord
 * @property {string} date
 * @property {string} hypertrophy
 * @property {string} cancer
 * @property {string} hypertrophy_index
 * @property {string} cancer_index
 */

/**
 * A kept result: its record and the storage key it is under.
 * @typedef {KeptRecord & { key: string }} KeptResult
 */

export {};
