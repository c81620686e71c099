// The page's own words (its language, title, the sealed card's line and
// the line of a second tab) in the language of the card's texts: a card
// whose texts.txt holds a Cyrillic letter speaks Russian, as the default
// card does; one in Latin letters only speaks English. The texts are in
// code page 1251, so they are written in one of the two.
'use strict';
const fs = require('fs');

const words = {
  ru: {
    lang: 'ru',
    title: 'Валентинка',
    sealed: 'Открой свою валентинку',
    elsewhere: 'Валентинка уже открыта в другой вкладке.',
  },
  en: {
    lang: 'en',
    title: 'A valentine',
    sealed: 'Open your valentine',
    elsewhere: 'The valentine is already open in another tab.',
  },
};

// The words for the card whose texts are the UTF-8 file `texts`; Russian
// without one.
function pageWords(texts) {
  if (!texts) return words.ru;
  return /[\u0400-\u04FF]/.test(fs.readFileSync(texts, 'utf8')) ? words.ru : words.en;
}

module.exports = {pageWords};
