// The score table beside the game: the Scores button shows the ten best games of this
// site's storage (store.js), each with Watch (a fresh load of the page plays that game of
// its replay, verified, replay.js) and Download (its replay as a file), and asks once for
// the player's name, which the game then gives the games that enter the table. Owns the
// Scores buttons and the panel #scores; keys typed in the panel stay out of the game.
'use strict';

window.Shardfield = window.Shardfield || {};

Shardfield.scores = (() => {
  const panel = document.getElementById('scores');
  const list = document.getElementById('scores-list');
  const empty = document.getElementById('scores-empty');
  const nameForm = document.getElementById('scores-name');
  const nameInput = document.getElementById('scores-name-input');
  const nameSaid = document.getElementById('scores-name-said');
  const playingAs = document.getElementById('scores-playing-as');
  const canvas = document.getElementById('canvas');
  const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
  let paused = false;  // the panel paused the game (as a lost focus does)

  // A name as the game keeps it (src/scores/table.cpp, make_name): letters in capitals,
  // digits, single spaces between words, 1 to 12 characters; null for anything else.
  function makeName(text) {
    const name = String(text).toUpperCase();
    return /^[A-Z0-9]+( [A-Z0-9]+)*$/.test(name) && name.length <= 12 ? name : null;
  }

  function when(ended) {
    const date = new Date(ended);
    if (Number.isNaN(date.getTime()))
      return ended;
    const two = n => String(n).padStart(2, '0');
    return `${date.getDate()} ${months[date.getMonth()]} ${date.getFullYear()}, ` +
           `${two(date.getHours())}:${two(date.getMinutes())}`;
  }

  function button(text, label, action) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    b.setAttribute('aria-label', label);
    if (action)
      b.addEventListener('click', action);
    else
      b.disabled = true;
    return b;
  }

  async function watch(entry) {
    const bytes = await Shardfield.store.replayBytes(entry.replay);
    if (!bytes) {
      Shardfield.page.notice(`The replay of that game is missing from this browser's storage.`);
      return;
    }
    Shardfield.replay.handOver({ name: entry.replay, bytes: bytes.slice().buffer,
                                 frames: [entry.firstFrame, entry.lastFrame] });
  }

  async function download(entry) {
    const bytes = await Shardfield.store.replayBytes(entry.replay);
    if (bytes)
      Shardfield.replay.download(bytes, entry.replay);
    else
      Shardfield.page.notice(`The replay of that game is missing from this browser's storage.`);
  }

  function show(entries) {
    list.replaceChildren();
    empty.hidden = entries.length > 0;
    entries.forEach((entry, i) => {
      const item = document.createElement('li');
      const head = document.createElement('div');
      head.className = 'score-line';
      const rank = document.createElement('span');
      rank.className = 'rank';
      rank.textContent = String(i + 1);
      const score = document.createElement('span');
      score.className = 'score';
      score.textContent = entry.score.toLocaleString('en');
      const name = document.createElement('span');
      name.className = 'name';
      name.textContent = entry.name;
      head.append(rank, score, name);
      const about = document.createElement('div');
      about.className = 'about';
      about.textContent = `Level ${entry.level} · ${when(entry.ended)}` +
                          (entry.continued ? ' · a saved game, taken up' : '');
      const actions = document.createElement('div');
      actions.className = 'actions';
      if (entry.replay)
        actions.append(button('Watch', `Watch the game of ${entry.score} points`, () => watch(entry)),
                       button('Download', `Download the replay of the game of ${entry.score} points`,
                              () => download(entry)));
      else
        actions.append(button('No replay kept', 'No replay was kept of this game', null));
      item.append(head, about, actions);
      list.append(item);
    });
  }

  async function showName() {
    const name = await Shardfield.store.playerName().catch(() => null);
    nameForm.hidden = name !== null;
    playingAs.hidden = name === null;
    playingAs.querySelector('strong').textContent = name || '';
    nameInput.value = name || '';
  }

  async function refresh() {
    if (panel.hidden)
      return;
    show(await Shardfield.store.scores());
  }

  async function open() {
    panel.hidden = false;
    if (Shardfield.page.running() && !Shardfield.replay.watching() && !paused) {
      paused = true;
      Module._shardfield_page_focused(0);  // the game waits, as for a window behind another
    }
    await Promise.all([showName(), refresh()]);
    (nameForm.hidden ? panel.querySelector('#scores-close') : nameInput).focus();
  }

  function close() {
    panel.hidden = true;
    if (paused && Shardfield.page.running())
      Module._shardfield_page_focused(1);
    paused = false;
    canvas.focus();
  }

  nameForm.addEventListener('submit', async event => {
    event.preventDefault();
    const name = makeName(nameInput.value.trim());
    if (!name) {
      nameSaid.textContent = '1 to 12 letters or digits, with single spaces between words.';
      return;
    }
    try {
      await Shardfield.store.keepPlayerName(name);
    } catch (error) {
      nameSaid.textContent = `The name could not be kept: ${error.message || error}`;
      return;
    }
    nameSaid.textContent = '';
    if (Shardfield.page.running() && !Shardfield.replay.watching())
      Module.ccall('shardfield_set_name', 'number', ['string'], [name]);
    await showName();
  });
  playingAs.querySelector('button').addEventListener('click', () => {
    playingAs.hidden = true;
    nameForm.hidden = false;
    nameInput.focus();
  });

  // The game's SDL takes every key from the page: those typed here stay here.
  for (const type of ['keydown', 'keyup', 'keypress'])
    panel.addEventListener(type, event => {
      if (type === 'keydown' && event.key === 'Escape')
        close();
      event.stopPropagation();
    });
  panel.querySelector('#scores-close').addEventListener('click', close);
  for (const b of document.querySelectorAll('[data-action="scores"]'))
    b.addEventListener('click', () => (panel.hidden ? open() : close()));
  Shardfield.store.onScoresChanged(refresh);

  return { open, close, makeName };
})();
