// The card of the controls on the page. The game opens it (F1, or Escape on its title) and
// says what it lists, every action with its keys and buttons (Module.showControls, with the
// game's own text of them); the page shows that as HTML over the picture, the page's own
// keys after it, and hides it when the game closes it, at the next key or button. The Keys
// buttons press F1, and a tap on the card presses it again, as the keyboard would. Owns
// #card and the Keys buttons.
'use strict';

window.Shardfield = window.Shardfield || {};

Shardfield.card = (() => {
  const card = document.getElementById('card');
  const lines = document.getElementById('card-lines');
  const canvas = document.getElementById('canvas');

  // The page's own keys, which the game does not know.
  const pageKeys = [['save the replay', 'r']];

  function add(parent, tag, text, className) {
    const element = document.createElement(tag);
    element.textContent = text;
    if (className)
      element.className = className;
    parent.append(element);
    return element;
  }

  // The game's text: a heading line ("Controls in play:"), then a line "  what: keys" for
  // each control.
  function show(text) {
    if (text === null) {
      card.hidden = true;
      return;
    }
    lines.replaceChildren();
    let table = null;
    const heading = title => {
      add(lines, 'h3', title);
      table = add(lines, 'dl', '');
    };
    for (const line of text.split('\n')) {
      const entry = /^\s+([^:]+):\s*(.*)$/.exec(line);
      if (entry && table) {
        add(table, 'dt', entry[1]);
        add(table, 'dd', entry[2]);
      } else if (line.trim() !== '') {
        heading(line.replace(/^Controls /, '').replace(/:$/, ''));
      }
    }
    heading('on this page');
    for (const [what, keys] of pageKeys) {
      add(table, 'dt', what);
      add(table, 'dd', keys);
    }
    card.hidden = false;
  }

  // F1 as the keyboard gives it: the game opens the card, or closes it when it is open.
  function pressF1() {
    Shardfield.touch.sendKey('keydown', 'F1');
    Shardfield.touch.sendKey('keyup', 'F1');
    canvas.focus();  // the keys go on reaching the game
  }
  for (const button of document.querySelectorAll('[data-action="keys"]'))
    button.addEventListener('click', pressF1);
  card.addEventListener('click', pressF1);
  // The browser's own help stays closed: F1 is the game's.
  window.addEventListener('keydown', event => {
    if (event.key === 'F1')
      event.preventDefault();
  }, true);

  return { show };
})();
