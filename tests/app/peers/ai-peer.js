// Loopback stand-in for an Ollama server and an OpenAI-compatible API.
// Prints {"port":N} on its first stdout line, records every request it gets
// (GET /_requests lists them, POST /_reset forgets them) and lets a test
// replace the reply of one route (POST /_route {method, path, status, body,
// contentType, location}). Usage: node ai-peer.js [port] [host]
// A chat request that asks for a stream gets one, as the real servers send it
// (Ollama: one JSON object per line; OpenAI-compatible: server-sent events),
// unless state.stream is false. The reply comes in state.pieces (default: the
// reply cut after each blank), one every state.delayMs; state.stall sends the
// headers and then nothing; state.endless sends pieces until the client goes;
// state.huge sends that many characters of answer. Each recorded request says
// whether the client closed the connection before the reply was complete.
// state.when, if set, limits stall, endless and huge to requests whose body holds it.
// state.raw (base64 chunks) replaces the reply of either chat route: the chunks are
// written as they are, chunked, state.delayMs apart, with state.rawType as content type
// and state.rawStatus as status; then the reply ends, or with state.rawEnd 'destroy'
// the connection is dropped without the closing chunk, or with 'hold' kept open.
'use strict';
const http = require('http');

const requests = [];
const overrides = {};
const defaults = () => ({ models: ['llama3.1:latest', 'mistral:7b'], apiKey: 'sk-test-key', reply: 'Bonjour ! Je suis là.',
  stream: true, pieces: null, delayMs: 0, stall: false, endless: false, huge: 0, pretty: false, when: null,
  raw: null, rawType: 'application/x-ndjson', rawStatus: 200, rawEnd: 'end' });
const state = defaults();

function send(res, status, body, contentType, extra) {
  const text = typeof body === 'string' ? body : JSON.stringify(body);
  res.writeHead(status, Object.assign({ 'Content-Type': contentType || 'application/json; charset=utf-8',
    'Content-Length': Buffer.byteLength(text) }, extra || {}));
  res.end(text);
}

function piecesOf(text) {
  if (state.pieces) return state.pieces.slice();
  return text.match(/\S+\s*|\s+/g) || [''];
}

// Writes the pieces in order, waiting delayMs before each; stall, endless and huge
// replies as their names say. The entry records how it ended.
function streamReply(res, entry, contentType, frame, last, first) {
  res.writeHead(200, { 'Content-Type': contentType });
  if (first) res.write(first); else res.flushHeaders();
  entry.complete = false;
  const odd = special(entry);
  if (odd && state.stall) return;
  const pieces = piecesOf(state.reply);
  let i = 0;
  let hugeLeft = odd ? state.huge : 0;
  const next = () => {
    if (res.destroyed) return;
    if (odd && state.endless) {
      res.write(frame('encore du texte '));
      entry.sent = (entry.sent || 0) + 1;
      return setTimeout(next, state.delayMs);
    }
    if (hugeLeft > 0) {
      const n = Math.min(hugeLeft, 8192);
      hugeLeft -= n;
      const ok = res.write(frame('x'.repeat(n)));
      return ok ? setImmediate(next) : res.once('drain', next);
    }
    if (i < pieces.length) {
      res.write(frame(pieces[i++]));
      return setTimeout(next, state.delayMs);
    }
    res.end(last());
    entry.complete = true;
  };
  setTimeout(next, state.delayMs);
}

function rawReply(res, entry) {
  res.writeHead(state.rawStatus, { 'Content-Type': state.rawType });
  res.flushHeaders();
  entry.complete = false;
  const chunks = state.raw.map((c) => Buffer.from(c, 'base64'));
  let i = 0;
  const next = () => {
    if (res.destroyed) return;
    if (i < chunks.length) {
      res.write(chunks[i++]);
      return setTimeout(next, state.delayMs);
    }
    if (state.rawEnd === 'destroy') return res.socket.destroy();
    if (state.rawEnd === 'hold') return;
    res.end();
    entry.complete = true;
  };
  setTimeout(next, state.delayMs);
}

function special(req) { return !state.when || req.body.includes(state.when); }

function wantsStream(req) { return state.stream && req.json && req.json.stream === true; }

function ollamaTags(res) {
  send(res, 200, { models: state.models.map((name) => ({ name, model: name, modified_at: '2024-07-23T10:00:00Z',
    size: 4661224676, digest: 'sha256:42182419e950', details: { format: 'gguf', family: 'llama' } })) });
}

function ollamaChat(res, req) {
  const model = req.json && req.json.model;
  if (!state.models.includes(model)) {
    return send(res, 404, { error: `model "${model}" not found, try pulling it first` });
  }
  if (wantsStream(req)) {
    const frame = (content) => JSON.stringify({ model, created_at: '2024-07-23T10:00:01Z',
      message: { role: 'assistant', content }, done: false }) + '\n';
    const last = () => JSON.stringify({ model, created_at: '2024-07-23T10:00:02Z', message: { role: 'assistant', content: '' },
      done_reason: 'stop', done: true, total_duration: 1200000, eval_count: 12 }) + '\n';
    return streamReply(res, req, 'application/x-ndjson', frame, last);
  }
  const whole = { model, created_at: '2024-07-23T10:00:01Z', message: { role: 'assistant', content: state.reply },
    done_reason: 'stop', done: true, total_duration: 1200000, eval_count: 12 };
  if (state.huge && special(req)) whole.message.content = 'x'.repeat(state.huge);
  send(res, 200, state.pretty ? JSON.stringify(whole, null, 2) : whole);
}

function openaiChat(res, req) {
  if (req.headers.authorization !== 'Bearer ' + state.apiKey) {
    return send(res, 401, { error: { message: 'Incorrect API key provided: sk-***. You can find your API key at https://platform.openai.com/account/api-keys.',
      type: 'invalid_request_error', param: null, code: 'invalid_api_key' } }, 'application/json');
  }
  if (wantsStream(req)) {
    const chunk = (delta, finish) => 'data: ' + JSON.stringify({ id: 'chatcmpl-1', object: 'chat.completion.chunk',
      created: 1721728800, model: req.json.model, choices: [{ index: 0, delta, finish_reason: finish }] }) + '\n\n';
    const frame = (content) => chunk({ content }, null);
    const last = () => chunk({}, 'stop') + 'data: [DONE]\n\n';
    return streamReply(res, req, 'text/event-stream', frame, last, ': keep-alive\n\n' + chunk({ role: 'assistant', content: '' }, null));
  }
  // Real servers of this kind send no charset: the client must still read UTF-8.
  const whole = { id: 'chatcmpl-1', object: 'chat.completion', created: 1721728800, model: req.json && req.json.model,
    choices: [{ index: 0, message: { role: 'assistant', content: state.huge && special(req) ? 'x'.repeat(state.huge) : state.reply }, finish_reason: 'stop' }],
    usage: { prompt_tokens: 20, completion_tokens: 8, total_tokens: 28 } };
  send(res, 200, state.pretty ? JSON.stringify(whole, null, 2) : whole, 'application/json');
}

const server = http.createServer((req, res) => {
  const chunks = [];
  req.on('data', (c) => chunks.push(c));
  req.on('end', () => {
    const raw = Buffer.concat(chunks).toString('utf8');
    let json = null;
    try { json = raw ? JSON.parse(raw) : null; } catch (e) { json = null; }
    const path = req.url.split('?')[0];
    if (path === '/_requests') return send(res, 200, JSON.stringify(requests));
    if (path === '/_reset') {
      requests.length = 0;
      for (const k of Object.keys(overrides)) delete overrides[k];
      Object.assign(state, defaults(), json || {});
      return send(res, 200, '{}');
    }
    if (path === '/_route') {
      overrides[json.method + ' ' + json.path] = json;
      return send(res, 200, '{}');
    }
    const entry = { method: req.method, path: req.url, headers: req.headers, body: raw, json };
    requests.push(entry);
    entry.closedEarly = false;
    res.on('close', () => { entry.closedEarly = !res.writableFinished; });
    const o = overrides[req.method + ' ' + path];
    if (o) {
      const extra = o.location ? { Location: o.location } : {};
      return send(res, o.status || 200, o.body === undefined ? '' : o.body, o.contentType, extra);
    }
    if (req.method === 'GET' && path === '/api/tags') return ollamaTags(res);
    const chat = req.method === 'POST' && (path === '/api/chat' || /\/chat\/completions$/i.test(path));
    if (chat && state.raw && special(entry)) return rawReply(res, entry);
    if (req.method === 'POST' && path === '/api/chat') return ollamaChat(res, entry);
    if (req.method === 'POST' && /\/chat\/completions$/i.test(path)) return openaiChat(res, entry);
    send(res, 404, '404 page not found', 'text/plain');
  });
});

const port = parseInt(process.argv[2] || '0', 10);
const host = process.argv[3] || '127.0.0.1';
server.on('error', (e) => { console.log(JSON.stringify({ error: e.code || String(e) })); process.exit(2); });
server.listen(port, host, () => console.log(JSON.stringify({ port: server.address().port })));
