// The shared board, where a score server serves the page (shardfield-server marks the
// page's head with shardfield-score-server; a copy served anywhere else has no mark, asks
// nothing and shows none of this). The bar under the game links the board and today's
// challenge (the day's seed, played as ?seed=N); after each game over it offers Send: the
// run's replay so far goes to the server, which plays it back and answers with the place
// each of its games took on the board, or why it was refused. Owns the bar (#score) and the
// player's name for the board (kept in the site's local storage).
'use strict';

window.Shardfield = window.Shardfield || {};

Shardfield.score = (() => {
  const mark = document.querySelector('meta[name="shardfield-score-server"]');
  const bar = document.getElementById('score');
  const sendPanel = document.getElementById('send-panel');
  const said = document.getElementById('send-result');
  const nameField = document.getElementById('player-name');
  const sendButton = document.getElementById('send');
  const dailyButton = document.getElementById('daily');
  const canvas = document.getElementById('canvas');
  const nameKey = 'shardfield-board-name';
  const namePattern = /^[A-Z0-9]+( [A-Z0-9]+)*$/;  // what the game's font draws
  let daily = null;  // the day's challenge, once the server has said it
  let sending = false;

  function say(text) {
    said.textContent = text;
  }

  function seedAsked() {
    const given = new URLSearchParams(location.search).get('seed');
    return given !== null && /^[0-9]+$/.test(given) ? Number(given) : null;
  }

  async function find() {
    if (!mark || location.protocol === 'file:' || Shardfield.replay.watching())
      return;
    try {
      const response = await fetch('api/daily', { cache: 'no-store', credentials: 'same-origin' });
      const answer = response.ok ? await response.json() : null;
      if (!answer || answer.server !== 'shardfield')
        return;
      daily = answer;
    } catch {
      return;  // offline: the game plays on without the board
    }
    dailyButton.title = `Today's challenge: seed ${daily.seed} (on the desktop: shardfield --seed ${daily.seed})`;
    dailyButton.textContent = seedAsked() === daily.seed ? "Today's challenge: on" : 'Daily';
    bar.hidden = false;
  }

  dailyButton.addEventListener('click', () => {
    if (!daily)
      return;
    const query = new URLSearchParams(location.search);
    query.set('seed', String(daily.seed));
    query.delete('arg');
    query.delete('replay');
    location.assign(`${location.pathname}?${query}`);
  });

  nameField.value = localStorage.getItem(nameKey) || '';
  nameField.addEventListener('input', () => {
    nameField.value = nameField.value.toUpperCase();
  });
  // The game's SDL takes the keys from the page: typing a name needs them back.
  for (const type of ['keydown', 'keyup', 'keypress'])
    nameField.addEventListener(type, event => event.stopPropagation());

  function describe(answer) {
    if (!answer.games)
      return answer.reason || answer.error || 'refused';
    return answer.games.map(g => {
      if (!g.accepted)
        return `${g.score} points: ${g.reason}`;
      const today = g.daily_place ? `, ${g.daily_place} today` : '';
      return `${g.score} points: place ${g.place} on the board${today}`;
    }).join('; ');
  }

  async function send() {
    if (sending)
      return;
    const name = nameField.value.trim().toUpperCase();
    if (!namePattern.test(name) || name.length > 12) {
      say('A name is 1 to 12 of the letters A to Z and the digits 0 to 9, with single spaces.');
      nameField.focus();
      return;
    }
    localStorage.setItem(nameKey, name);
    sending = true;
    sendButton.disabled = true;
    say('Sending the run...');
    try {
      const replay = await Shardfield.replay.copy();
      if (!replay)
        throw new Error('the replay of this run could not be had');
      const response = await fetch(`api/runs?name=${encodeURIComponent(name)}`, {
        method: 'POST', body: replay, cache: 'no-store', credentials: 'same-origin',
        headers: { 'Content-Type': 'application/octet-stream' },
      });
      const answer = await response.json().catch(() => ({ reason: `the server answered ${response.status}` }));
      if (response.status === 201)
        say(`Sent: ${describe(answer)}.`);
      else if (response.status === 429 || response.status === 503)
        say(`Not sent: ${answer.reason}; try again in ${response.headers.get('Retry-After') || 'a few'} seconds.`);
      else
        say(`Refused: ${describe(answer)}.`);
      if (response.status !== 429 && response.status !== 503)
        sendPanel.dataset.sent = 'yes';
    } catch (error) {
      say(`Not sent: ${error.message || error}.`);
    } finally {
      sending = false;
      sendButton.disabled = false;
      canvas.focus();
    }
  }
  sendButton.addEventListener('click', send);

  // The game's last ship is lost: offered once the server is known.
  function gameOver(score, level) {
    if (!daily)
      return;
    document.getElementById('game-over').textContent = `Game over: ${score} points, level ${level}.`;
    delete sendPanel.dataset.sent;
    say('');
    sendPanel.hidden = false;
  }

  find();
  return { gameOver, served: () => daily !== null };
})();
