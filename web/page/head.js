// The page's language, set before its first paint (a script in the page's
// head, which holds up nothing but the parsing of a page already in hand):
// the page's own words show in it from the start, and nothing on the page
// moves when the page's scripts come (language.js).

import { first } from './language.js';

document.documentElement.lang = first();
